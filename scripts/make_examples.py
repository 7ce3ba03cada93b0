#!/usr/bin/env python3
"""Makes the sample files under examples/: a screen, a BASIC program and a text, in Hobeta form,
and the same screen and program with the text on a tape (samples.tap).

All three are generated here from scratch, so the repository ships nothing of anyone else's.
Run it again to rebuild them byte for byte: python3 scripts/make_examples.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def hobeta(name, type_letter, start, length, data):
    sectors = (len(data) + 255) // 256
    header = name.ljust(8).encode("ascii") + type_letter.encode("ascii")
    header += struct.pack("<HHBB", start, length, 0, sectors)
    checksum = (sum(header) * 257 + 105) & 0xFFFF
    return header + struct.pack("<H", checksum) + data.ljust(sectors * 256, b"\0")


def tape_block(flag, body):
    # A block as the ROM's loader reads it: its length, the flag byte, the bytes, then the XOR
    # of the flag and the bytes.
    checksum = flag
    for byte in body:
        checksum ^= byte
    return struct.pack("<H", len(body) + 2) + bytes([flag]) + body + bytes([checksum])


def tape_header(kind, name, length, parameter1, parameter2):
    body = bytes([kind]) + name.ljust(10).encode("ascii")
    return tape_block(0x00, body + struct.pack("<HHH", length, parameter1, parameter2))


def tape(program, scr):
    # The program with autostart line 10, the screen as CODE at 16384, and the text as a block
    # with no header (as a loader's second part would be).
    return (tape_header(0, "hello", len(program), 10, len(program))
            + tape_block(0xFF, program)
            + tape_header(3, "diamonds", len(scr), 16384, 32768)
            + tape_block(0xFF, scr)
            + tape_block(0xFF, TEXT))


def screen():
    # A 256x192 picture: concentric diamonds over a band of colour attributes.
    bitmap = bytearray(6144)
    for y in range(192):
        # Screen memory interleaves the thirds, character rows and pixel lines.
        row = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2)
        for column in range(32):
            byte = 0
            for bit in range(8):
                x = column * 8 + bit
                if ((abs(x - 128) + abs(y - 96)) // 6) % 2 == 0:
                    byte |= 0x80 >> bit
            bitmap[row + column] = byte
    attributes = bytearray()
    for char_row in range(24):
        for column in range(32):
            ink = (column // 4) % 8
            paper = 7 if ink < 4 else 0
            attributes.append(0x40 * (char_row % 2) + paper * 8 + ink)
    return bytes(bitmap) + bytes(attributes)


def basic():
    def number(n):
        return str(n).encode() + b"\x0e\x00\x00" + struct.pack("<H", n) + b"\x00"

    def line(n, body):
        body += b"\x0d"
        return struct.pack(">H", n) + struct.pack("<H", len(body)) + body

    PRINT, GOTO, BORDER, FOR, TO, NEXT, CLS = 0xF5, 0xEC, 0xE7, 0xEB, 0xCC, 0xF3, 0xFB
    program = line(10, bytes([BORDER]) + number(1))
    program += line(20, bytes([CLS]))
    program += line(30, bytes([FOR]) + b"i=" + number(1) + bytes([TO]) + number(8))
    program += line(40, bytes([PRINT]) + b'"Packed by vorlak, line ";i')
    program += line(50, bytes([NEXT]) + b"i")
    program += line(60, bytes([GOTO]) + number(20))
    # The program is followed by the autostart trailer: 0x80, 0xAA and the line number.
    return program, program + b"\x80\xaa" + struct.pack("<H", 10)


TEXT = b"""vorlak sample text
==================

This file rides along with a screen and a BASIC program to show how the
archiver treats each kind of input. Text like this packs well: the literal
code of the largest window gives short codes to spaces and lower-case
letters, and repeated words turn into matches.

Repeated words turn into matches, repeated words turn into matches.
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    scr = screen()
    program, data = basic()
    files = {
        "DIAMONDS.$C": hobeta("diamonds", "C", 16384, len(scr), scr),
        "HELLO.$B": hobeta("hello", "B", len(program), len(program), data),
        "NOTES.$T": hobeta("notes", "T", 0, len(TEXT), TEXT),
        "notes.txt": TEXT,
        "samples.tap": tape(program, scr),
    }
    for name, content in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()

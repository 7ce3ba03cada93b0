#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target under fuzz/<target>/corpus/.

The seeds are small real inputs made here from scratch: argument lists, Hobeta files, archive
volumes, and packed streams and archives made by the real vorlak from the samples in examples/.
Run it again to rebuild them byte for byte:

    python3 fuzz/make_corpus.py build/release/vorlak
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    directory = os.path.join(ROOT, target, "corpus")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def args_seeds():
    # First byte: how many arguments are taken at most (modulo 16, plus one); then the
    # arguments, each ended by a zero byte.
    cases = {
        "new-archive": ["-name", "GAMES", "games", "*.$C"],
        "attached-values": ["-split4000", "/NAME", "disk1", "-extC", "arch", "a", "b"],
        "missing-value": ["arch", "-split"],
        "out-of-range": ["-split", "99999999999", "-start", "-1", "-ext", "Basic", "arch"],
        "incomplete-keyword": ["arch", "-sta", "10"],
        "absolute-paths": ["/home/me/arch", "/NAME", "x", "/mnt/disks/a.trd/*", "/ext/x"],
    }
    for name, arguments in cases.items():
        write("args", name, bytes([15]) + b"".join(a.encode() + b"\0" for a in arguments))


def hobeta(name, type_letter, start, length, sectors, data, size_low=0, filler=b"\0"):
    header = name.ljust(8).encode("ascii") + type_letter.encode("ascii")
    header += struct.pack("<HHBB", start, length, size_low, sectors)
    checksum = (sum(header) * 257 + 105) & 0xFFFF
    return header + struct.pack("<H", checksum) + data.ljust(sectors * 256, filler)


def text(n):
    words = b"the quick brown fox jumps over the lazy dog; 10 PRINT AT 0,0; "
    return (words * (n // len(words) + 1))[:n]


def intake_seeds():
    # Six parameter bytes: file name, split size (16 bits), start and type letter, room left in
    # the image (16 bits, used when its top bit is set); then the file itself.
    def params(name_index, split=65280 - 257, start_type=0, room=0):
        return bytes([name_index]) + struct.pack("<HBH", split, start_type, room)

    screen = hobeta("SCREEN", "C", 16384, 300, 2, text(300))
    cases = {
        "hobeta-exact": params(3) + screen,
        "hobeta-extra-junk": params(3) + screen + b"junk",
        "hobeta-not-enough-junk": params(3) + screen[:17 + 300 + 10],
        "hobeta-corrupted": params(3) + screen[:17 + 200],
        "hobeta-basic": params(3) + hobeta("PROG", "B", 1000, 900, 4, text(1004)),
        "hobeta-no-sectors": params(3) + hobeta("EMPTY", "C", 0, 100, 0, b"") + b"x",
        "plain-size-low-set": params(0) + hobeta("ALMOST", "C", 0, 10, 1, text(10), 1),
        "plain-pieces": params(1, 700 - 257) + text(2000),
        "plain-lower-case": params(2, 300 - 257, 0x85) + text(1000),
        "image-nearly-full": params(0, 0, 0, 0x8000 | 40) + text(100),
    }
    # Disk images (byte 0: 0x40 a .trd, 0x60 an .scl): a deleted file, an archive volume, a
    # file of no sectors among ordinary ones.
    disk = [("ELITE", "C", 32768, 300, text(300)), ("\x01LD", "C", 0, 10, text(10)),
            ("GAMES", "V", 0x4B52, 256, text(256)), ("EMPTY", "C", 0, 0, b""),
            ("boot", "B", 100, 96, text(100))]
    cases["disk-trd"] = params(0x40) + trd(disk)
    cases["disk-scl"] = params(0x60) + scl(disk)
    for name, data in cases.items():
        write("intake", name, data)


def entry(name, type_letter, data, start=0):
    # A stored entry: the TR-DOS fields, packedSize, crc (not complemented), method 0, flags 0.
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0xEDB88320 if crc & 1 else 0)
    fields = name.ljust(8).encode("latin-1") + type_letter.encode("latin-1")
    fields += struct.pack("<HHB", start, len(data), (len(data) + 255) // 256)
    return fields + struct.pack("<HIBB", len(data), crc, 0, 0) + data


def volume(name, content, filler=b"\0"):
    # One archive file: the Hobeta header with the mark VRK, then the content in whole sectors.
    sectors = (len(content) + 255) // 256
    start = ord("R") | ord("K") << 8
    return hobeta(name, "V", start, len(content), sectors, content, filler=filler)


def loader_seeds():
    # Byte 0: volume count (0 = one file), bit 4 repairs the volumes, bits 6-7 the typed name.
    # Then a 16-bit byte count for every volume but the last, and the volumes' bytes.
    two = entry("HELLO", "B", text(120), 10) + entry("NOTES", "T", text(300))
    write("loader", "one-file", bytes([0]) + volume("ARCHIVE", two))
    write("loader", "one-file-typed-with-digit", bytes([0xC0]) + volume("ARCHIVE", two))
    write("loader", "empty-entry-last", bytes([0]) + volume("ARCHIVE", two + entry("E", "C", b"")))
    write("loader", "cut-entry", bytes([0]) + volume("ARCHIVE", two[:-40]))
    # A series in repaired form: volume 0 claims 255 sectors and a full length, and its data,
    # one 256-byte entry tiled, fill it with whole entries; volume 1 ends the series.
    tile = entry("TILE", "C", text(256 - 22))
    v0 = volume("SERIES", tile)[:17]
    v0 = v0[:11] + struct.pack("<H", 65280) + b"\0" + bytes([255]) + v0[15:] + tile
    v1 = volume("********", tile)
    write("loader", "series-repaired", bytes([0x12]) + struct.pack("<H", len(v0)) + v0 + v1)
    write("loader", "series-ends-after-short-volume", bytes([0x02]) + struct.pack("<H", len(v1)) + v1 + v1)


def packed_by_vorlak(vorlak, files):
    """The archive content vorlak makes of files ({name: bytes}), in a scratch directory."""
    work = tempfile.mkdtemp()
    try:
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as out:
                out.write(data)
        subprocess.run([vorlak, "-name", "SEEDS", "seeds"] + list(files), cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "seeds.$V"), "rb") as archive:
            volume = archive.read()
        length = struct.unpack_from("<H", volume, 11)[0]
        return volume[17:17 + length]
    finally:
        shutil.rmtree(work)


def entries_of(content):
    at = 0
    while at + 22 <= len(content):
        header = content[at:at + 22]
        packed = struct.unpack_from("<H", header, 14)[0]
        yield header, content[at + 22:at + 22 + packed]
        at += 22 + packed


def unpacked_size(header):
    # Plain pieces (the only entries these seeds hold besides Hobeta C and T files) keep their
    # size in length; a Hobeta file of type B holds start + 4 bytes.
    start, length = struct.unpack_from("<HH", header, 9)
    return start + 4 if header[8:9] == b"B" else length


def examples():
    directory = os.path.join(ROOT, "..", "examples")
    found = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            found[name] = f.read()
    return found


def engine_seeds(vorlak):
    # stream: unpacked size (16 bits), flags, the stream. The first two are streams worked out
    # by hand (100 zero bytes in 4KA; ABCABCABC in 4KB), the rest made by vorlak.
    write("stream", "zeros-4ka", struct.pack("<HB", 100, 0) + bytes([0xFE, 0x04, 0xF8, 0x48]))
    write("stream", "abc-4kb", struct.pack("<HB", 9, 1) + bytes([0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03]))
    samples = {"TEXT": text(3000), "RUNS": bytes(2000) + b"a" * 7000, "SHORT": b"ABCABCABC" * 50}
    for name, data in samples.items():
        # roundtrip: choice (packEntry, or a forced mode), repeat count, then the data.
        for choice in range(4):
            write("roundtrip", "%s-%d" % (name.lower(), choice), bytes([choice, 0]) + data[:1500])
    write("roundtrip", "text-repeated-to-blocks", bytes([0, 40]) + text(1500))
    # reference: mode and scan (byte 0), repeat count (byte 1), then the data.
    for mode in range(3):
        for name, data in samples.items():
            write("reference", "%s-mode%d" % (name.lower(), mode), bytes([mode, 0]) + data[:1200])
    write("reference", "runs-without-scan", bytes([4 | 2, 0]) + bytes(300) + b"ab" * 400)
    if vorlak is None:
        return
    content = packed_by_vorlak(vorlak, samples)
    for header, data in entries_of(content):
        if header[20] == 3:
            name = header[:8].decode("ascii").strip().lower()
            write("stream", "vorlak-" + name, struct.pack("<HB", unpacked_size(header), header[21]) + data)
    # unvorlak: the command (byte 0), then an archive's content.
    both = packed_by_vorlak(vorlak, examples())
    for command, name in [(0, "list"), (1, "test"), (2, "extract"), (8, "trd"), (9, "scl")]:
        write("unvorlak", "examples-" + name, bytes([command]) + both)
    hostile = entry("../..", "C", b"up") + entry("a/b\\c", "C", b"slash")
    hostile += entry("\x01\x7f\xe9", "C", b"control") + entry(".", "\0", b"dot")
    for command, name in [(2, "extract"), (3, "extract-raw"), (7, "extract-over")]:
        write("unvorlak", "hostile-names-" + name, bytes([command]) + hostile)


def disk_fields(name, type_letter, start, length, sectors):
    return name.ljust(8).encode("latin-1") + type_letter.encode("latin-1") + struct.pack(
        "<HHB", start, length, sectors)


def trd(files, cut=True):
    # files: (name, type, start, length, data); laid from track 1 on. cut: only the tracks used.
    image = bytearray(655360)
    position = 16
    for i, (name, type_letter, start, length, data) in enumerate(files):
        sectors = (len(data) + 255) // 256
        image[16 * i:16 * i + 16] = disk_fields(name, type_letter, start, length, sectors) + bytes(
            [position % 16, position // 16])
        image[256 * position:256 * position + len(data)] = data
        position += sectors
    system = 0x800
    image[system + 0xE1:system + 0xE8] = bytes([position % 16, position // 16, 0x16, len(files)]) + \
        struct.pack("<H", 2560 - position) + bytes([0x10])
    image[system + 0xEA:system + 0xF3] = b" " * 9
    image[system + 0xF5:system + 0xFD] = b"FUZZDISK"
    return bytes(image[:256 * position] if cut else image)


def scl(files, good_sum=True):
    image = b"SINCLAIR" + bytes([len(files)])
    for name, type_letter, start, length, data in files:
        image += disk_fields(name, type_letter, start, length, (len(data) + 255) // 256)
    for file in files:
        data = file[4]
        image += data.ljust((len(data) + 255) // 256 * 256, b"\0")
    return image + struct.pack("<I", (sum(image) + (0 if good_sum else 1)) & 0xFFFFFFFF)


def image_seeds():
    # Byte 0: bit 0 an .scl, bit 1 repaired by the target; then the image.
    files = [("ELITE", "C", 32768, 300, text(300)), ("boot", "B", 100, 96, text(100))]
    volumes = [("GAMES", "V", 0x4B52, 256, text(256)), ("********", "V", 0x4B52, 100, text(100))]
    deleted = [("\x01LD", "C", 0, 10, text(10))] + files
    write("image", "trd-files", bytes([0]) + trd(files))
    write("image", "trd-deleted-first", bytes([0]) + trd(deleted))
    write("image", "trd-archive-series", bytes([0]) + trd(files + volumes))
    write("image", "trd-empty-repaired", bytes([2]) + trd([])[:0x900])
    write("image", "scl-files", bytes([1]) + scl(files))
    write("image", "scl-archive-series", bytes([1]) + scl(volumes + files))
    write("image", "scl-bad-sum", bytes([1]) + scl(files, good_sum=False))
    write("image", "scl-empty", bytes([1]) + scl([]))


def boot_seeds():
    # Byte 0: bit 0 an .scl; then the image. Our files from an older run (the program with its
    # mark, the unpacker of another size), a disk's own boot, a disk nearly full.
    line = b"\xeavorlak boot\r"
    ours = struct.pack(">H", 10) + struct.pack("<H", len(line)) + line
    files = [("ELITE", "C", 32768, 300, text(300)), ("GAMES", "V", 0x4B52, 256, text(256))]
    older = [("boot", "B", len(ours), len(ours), ours + b"\x80\xaa\x0a\x00"),
             ("unvorlak", "B", len(ours), len(ours), ours + b"\x80\xaa\x0a\x00"),
             ("unvorlak", "C", 0xE000, 600, text(600))]
    theirs = [("boot", "B", 9, 9, b"\x00\x0a\x05\x00\xf7\x22\x78\x22\x0d\x80\xaa\x0a\x00")]
    write("boot", "trd-files", bytes([0]) + trd(files))
    write("boot", "trd-older-ours", bytes([0]) + trd(older[:1] + files + older[1:]))
    write("boot", "trd-their-boot", bytes([0]) + trd(theirs + files))
    write("boot", "trd-catalogue-nearly-full", bytes([0]) + trd([("F", "C", 0, 1, b"f")] * 126))
    write("boot", "scl-older-ours", bytes([1]) + scl(files + older))
    write("boot", "scl-their-boot", bytes([1]) + scl(theirs + files))


if __name__ == "__main__":
    args_seeds()
    intake_seeds()
    loader_seeds()
    image_seeds()
    boot_seeds()
    engine_seeds(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None)

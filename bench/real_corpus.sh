#!/bin/sh
# Gathers real Spectrum and Z80 files that nobody here wrote into DIR/files and prints that
# directory: ROMs, a screen, a font and pictures from Debian packages, Z80 programs assembled
# from the assembler's examples, BASIC programs tokenised from the tokeniser's examples, pieces
# of real binaries and licence texts. The packages are fetched with apt-get download into
# DIR/debs and unpacked with dpkg-deb -x into DIR/root, so nothing is installed and no root is
# needed (only to refresh the package lists when they are missing). A second run reuses DIR.
#
#   sh bench/real_corpus.sh DIR
set -eu
# An absolute path: some steps run in other directories.
mkdir -p "$1"
cache=$(cd "$1" && pwd)
files=$cache/files
if [ -f "$files/.complete" ]; then
    echo "$files"
    exit 0
fi
packages="opense-basic fuse-emulator-common cbios z80asm zmakebas"
mkdir -p "$cache/debs" "$cache/root"
for package in $packages; do
    set -- "$cache/debs/${package}"_*.deb
    [ -f "$1" ] && continue
    if ! (cd "$cache/debs" && apt-get download -qq "$package") >&2; then
        [ "$(id -u)" -eq 0 ] || {
            echo "cannot fetch $package; run apt-get update and try again" >&2
            exit 1
        }
        apt-get update -qq >&2
        (cd "$cache/debs" && apt-get download -qq "$package") >&2
    fi
done
for deb in "$cache/debs"/*.deb; do dpkg-deb -x "$deb" "$cache/root"; done

share=$cache/root/usr/share
rm -rf "$files"
mkdir -p "$files"
# Spectrum ROMs, the emulator's screen, font and pictures, and its notes.
cp "$share/spectrum-roms/opense.rom" "$share/spectrum-roms/opense-stub.rom" "$files/"
for f in keyboard.scr fuse.font cassette.bmp microdrive.bmp plus3disk.bmp; do
    cp "$share/fuse/$f" "$files/"
done
cp "$share/doc/fuse-emulator-common/peripheral_tests.txt" "$files/"
# Z80 system ROMs (the symbolic links beside them are left out).
for rom in "$share/cbios"/*.rom; do [ -L "$rom" ] || cp "$rom" "$files/"; done
# The assembler's examples, assembled by it; seek.asm takes a disk ROM in.
work=$cache/work
rm -rf "$work"
mkdir -p "$work"
cp "$share/doc/z80asm/examples"/*.asm "$work/"
cp "$share/cbios/cbios_disk.rom" "$work/disk.rom"
for example in hello macro seek; do
    (cd "$work" && "$cache/root/usr/bin/z80asm" -I "$share/z80asm/headers" "$example.asm" \
        -o "$files/z80asm-$example.bin") >&2
done
cp "$work/hello.asm" "$files/z80asm-hello.asm"
# BASIC programs tokenised by zmakebas (raw, without a tape header).
bas=$share/doc/zmakebas/examples
"$cache/root/usr/bin/zmakebas" -r -o "$files/demo.bas.bin" "$bas/demo.bas"
"$cache/root/usr/bin/zmakebas" -r -l -o "$files/demolbl.bas.bin" "$bas/demolbl.bas"
# Real binaries of this machine's kind, and licence texts.
cp "$cache/root/usr/bin/z80asm" "$files/z80asm.elf"
cp "$cache/root/usr/bin/zmakebas" "$files/zmakebas.elf"
for licence in GPL-2 GPL-3 LGPL-2.1; do
    cp "/usr/share/common-licenses/$licence" "$files/$licence.txt"
done
cp "$share/doc/opense-basic/copyright" "$files/opense-copyright.txt"
touch "$files/.complete"
echo "$files"

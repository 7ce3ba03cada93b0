// The help and version texts of unvorlak.
#pragma once

namespace vorlak {

// Adjacent literals are joined while compiling, so VORLAK_VERSION must be a macro that expands to
// a string literal and must be defined before this header is included. A number or a variable in
// its place would not compile. The text brings its own line end.
inline constexpr const char* UnvorlakVersionText =
    "unvorlak " VORLAK_VERSION " - lists, tests and extracts Vorlak archives\n";

// The figures in this text are typed by hand and have to be kept in step with the code. 128 files
// and 2544 sectors must agree with DiskMaxFiles and DiskDataSectors, which writeDiskImage prints
// when entries do not fit, and the exit codes must agree with UnvorlakStatus. That the highest
// status is returned rests on extractEntries combining them with std::max, so renumbering a status
// also changes which one wins. An existing file is treated in two ways: extraction skips it and
// still ends with 0, while an existing image FILE without -o ends the command with 13.
inline constexpr const char* UnvorlakHelpText =
    "Usage: unvorlak [options] ARCHIVE [NAMES...] [-x NAMES...]\n"
    "\n"
    "Lists, tests and extracts a Vorlak archive: ARCHIVE.$V, or the volumes\n"
    "ARCHIVE.$V0 to ARCHIVE.$V9 (ARCHIVE, ARCHIVE.$V and ARCHIVE.$V3 all name the\n"
    "same archive). NAMES are patterns with the wildcards * and ? over the entries'\n"
    "file names as -l shows them (ELITE.$C); without NAMES every entry is taken. An\n"
    "ARCHIVE not found as typed is looked for in its folder in any case of letters.\n"
    "Standard output carries the listing, the report or the data; warnings and\n"
    "errors go to standard error.\n"
    "\n"
    "ARCHIVE may also be a .trd or .scl disk image: disk.trd reads the image's only\n"
    "archive, disk.trd/NAME the archive NAME in it; further images right after it\n"
    "carry the rest of a series (unvorlak -t disk1.trd disk2.trd). When the first\n"
    "disk is lost, give the next one first: an image that begins with later volumes\n"
    "and holds no archive is read from volume 1 on (unvorlak -t disk2.trd disk3.trd).\n"
    "\n"
    "A damaged series is read as far as its bytes allow; every intact entry is\n"
    "taken, and -t, -l and the warnings name each entry lost and where.\n"
    "\n"
    "  (no option)  extract the entries into Hobeta files NAME.$T\n"
    "  -l           list the entries (80 columns)\n"
    "  -v           list them in the long form: TR-DOS names, CRC fields as stored\n"
    "  -t           test the entries: unpack each one and check its CRC\n"
    "  -p           write the raw data of the entries to standard output: all of\n"
    "               it or none, as every entry is checked before the first byte\n"
    "  --trd FILE   write the entries into a new 80-track double-sided disk image\n"
    "  --scl FILE   write the entries into a new .scl disk image FILE\n"
    "               (FILE - is standard output, never a terminal)\n"
    "  -d DIR       extract into DIR (made when missing), not the current directory\n"
    "  -r           extract the raw data into files NAME.T instead of Hobeta files\n"
    "  -o           overwrite existing files, never a file of the archive itself\n"
    "  -n           never overwrite existing files: warn and skip them (the default)\n"
    "  -q           quiet: only warnings, errors and the summary of a test\n"
    "  -x NAMES     leave out the entries NAMES match (names up to the next option)\n"
    "  -C           NAMES and -x NAMES match letters in either case\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status:\n"
    "  0    done (files skipped included)\n"
    "  1-6  the archive could not be loaded; the message says why\n"
    "  10   there is no such archive\n"
    "  11   a NAME or -x NAME matches no entry (each is named in a warning), or no\n"
    "       entry is left to take\n"
    "  12   damage was found: an entry is damaged or lost, or a volume is damaged or\n"
    "       missing; every intact entry was still listed, tested or extracted\n"
    "  13   a file could not be written; the image FILE exists (without -o) or is a\n"
    "       file of the archive; standard output could not take the listing, report\n"
    "       or data, or is a terminal for an image\n"
    "  14   the entries do not fit on one disk (128 files, 2544 sectors)\n"
    "  255  the command line is unusable\n"
    "When several apply, the highest is returned.\n";

} // namespace vorlak

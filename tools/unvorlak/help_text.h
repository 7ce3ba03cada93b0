// The help and version texts of unvorlak.
#pragma once

namespace vorlak {

inline constexpr const char* UnvorlakVersionText =
    "unvorlak " UNVORLAK_VERSION " - lists, tests and extracts Vorlak archives\n";

inline constexpr const char* UnvorlakHelpText =
    "Usage: unvorlak [options] ARCHIVE [NAMES...]\n"
    "\n"
    "Lists, tests and extracts a Vorlak archive: ARCHIVE.$V, or the volumes ARCHIVE.$V0 to\n"
    "ARCHIVE.$V9 (ARCHIVE, ARCHIVE.$V and ARCHIVE.$V3 all name the same archive). NAMES are\n"
    "patterns with the wildcards * and ? over the entries' file names as -l shows them\n"
    "(ELITE.$C); without NAMES every entry is taken.\n"
    "\n"
    "ARCHIVE may also be a .trd or .scl disk image: disk.trd reads the image's only\n"
    "archive, disk.trd/NAME the archive NAME in it; further images right after it\n"
    "carry the rest of a series (unvorlak -t disk1.trd disk2.trd).\n"
    "\n"
    "  (no option)  extract the entries into Hobeta files NAME.$T\n"
    "  -l           list the entries\n"
    "  -t           test the entries: unpack each one and check its CRC\n"
    "  -p           write the raw data of the entries to standard output\n"
    "  --trd FILE   write the entries into a new 80-track double-sided disk image FILE\n"
    "  --scl FILE   write the entries into a new .scl disk image FILE\n"
    "  -d DIR       extract into DIR, made when missing, instead of the current directory\n"
    "  -r           extract the raw data into files NAME.T instead of Hobeta files\n"
    "  -o           overwrite existing files\n"
    "  -n           never overwrite existing files, skip them with a warning (the default)\n"
    "  -q           quiet: only warnings, errors and the summary of a test\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status:\n"
    "  0    done (files skipped without -o included)\n"
    "  1-6  the archive could not be loaded; the message says why\n"
    "  10   there is no such archive\n"
    "  11   no entry matches NAMES\n"
    "  12   damage was found: an entry is damaged or lost, or a volume is damaged or\n"
    "       missing; every intact entry was still listed, tested or extracted\n"
    "  13   a file could not be written, or the image FILE exists and -o was not given\n"
    "  14   the entries do not fit on one disk (128 files, 2544 sectors)\n"
    "  255  the command line is unusable\n"
    "When several apply, the highest is returned.\n";

} // namespace vorlak

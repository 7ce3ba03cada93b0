// unvorlak on a disk image that holds no archive: the image's own TR-DOS files listed (-l, -v),
// extracted as Hobeta files (or raw with -r), written to standard output (-p) or shown
// (--show), chosen by NAMES and -x NAMES as entries are.
#pragma once

#include "options.h"
#include "run_state.h"

namespace vorlak {

// Where the files in run.imageBuffer come from: the disk image at path, or a tape whose files
// were laid on an .scl in memory (listed under its own heading, without a disk's free space).
enum class PlainSource : std::uint8_t { Disk, Tape };

// Runs the command on the files of the image at path, whose bytes and catalogue are in
// run.imageBuffer. Returns the status; the commands that need an archive (-t, --trd, --scl)
// say that there is none (10).
[[nodiscard]] int runPlainDisk(UnvorlakRun& run, const UnvorlakOptions& options, const char* path,
                               PlainSource source = PlainSource::Disk);

} // namespace vorlak

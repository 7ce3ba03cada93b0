// unvorlak on a disk image that holds no archive: the image's own TR-DOS files listed (-l, -v),
// extracted as Hobeta files (or raw with -r), written to standard output (-p) or shown
// (--show), chosen by NAMES and -x NAMES as entries are.
#pragma once

#include "options.h"
#include "run_state.h"

namespace vorlak {

// Runs the command on the files of the image at path, whose bytes and catalogue are in
// run.imageBuffer. Returns the status; the commands that need an archive (-t, --trd, --scl)
// say that there is none (10).
[[nodiscard]] int runPlainDisk(UnvorlakRun& run, const UnvorlakOptions& options, const char* path);

} // namespace vorlak

// unvorlak on a tape (.tap, .tzx): the TR-DOS files it holds, each the Hobeta file its disk
// copy would be, listed, extracted, written to standard output or shown, as a disk image's own
// files are.
#pragma once

#include "options.h"
#include "run_state.h"
#include "tape/tape_blocks.h"

namespace vorlak {

// Runs the command on the files of the tape at path. Returns the status; the commands that
// need an archive (-t, --trd, --scl) say that there is none (10).
[[nodiscard]] int runTape(UnvorlakRun& run, const UnvorlakOptions& options, const char* path,
                          TapeFormat format);

} // namespace vorlak

// The unvorlak program: scans the command line, loads the archive and runs the command.
#pragma once

#include "run_state.h"

namespace vorlak {

// Returns the exit status.
[[nodiscard]] int runUnvorlak(int argc, const char* const* argv, UnvorlakRun& run);

} // namespace vorlak

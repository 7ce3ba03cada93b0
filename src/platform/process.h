// How the process meets the signals its writes can raise.
#pragma once

namespace vorlak {

// Ignores SIGPIPE and SIGXFSZ, so that a write to a closed pipe or past the file-size limit
// fails with an error (EPIPE, EFBIG) that the caller handles, instead of ending the process
// before it can report or clean up.
void ignoreWriteSignals();

} // namespace vorlak

// Standard output as a channel for data, beside the console text of console.h.
#pragma once

#include <cstddef>

namespace vorlak {

// Writes n bytes to descriptor 1 after the buffered console text; false when not all of them
// could be written.
[[nodiscard]] bool writeStandardOutput(const void* bytes, std::size_t n);

// While data goes to standard output, console text from elsewhere must not land in it: a
// diversion sends descriptor 1 to the null device until it is restored.
struct ConsoleDiversion {
    int savedFd = -1; // the real standard output while diverted
};

// Flushes the console and diverts descriptor 1. False, with nothing changed, when it cannot.
[[nodiscard]] bool divertConsole(ConsoleDiversion& diversion);

// Flushes what was printed meanwhile into the null device and puts the real output back.
void restoreConsole(ConsoleDiversion& diversion);

} // namespace vorlak

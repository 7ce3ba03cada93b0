// The console: buffered formatted output on standard output, diagnostics on standard error, a raw
// write that goes straight to file descriptor 1, past the buffer (the live percentage uses it), and
// standard output as a channel for data.
#pragma once

#include <cstddef>

namespace vorlak {

// printf-style text into the stdout buffer.
[[gnu::format(printf, 1, 2)]] void consolePrint(const char* format, ...);

// printf-style text on standard error, after the stdout buffer is pushed out so that the two
// streams keep their order on a shared terminal.
[[gnu::format(printf, 1, 2)]] void errorPrint(const char* format, ...);

// With silenced, later errorPrint calls still push the stdout buffer out but print nothing: for
// a harness that runs the program over and over and checks what it does, not what it says.
void silenceErrorPrint(bool silenced);

// Push everything buffered so far to the console.
void consoleFlush();

// Write n bytes straight to descriptor 1; the result is ignored by design.
void writeConsole(const void* bytes, std::size_t n);

// Writes n bytes to descriptor 1 after the buffered console text; false when not all of them
// could be written.
[[nodiscard]] bool writeStandardOutput(const void* bytes, std::size_t n);

// Pushes the buffered text out; then 0 when everything sent to standard output so far, text and
// data, arrived, or else the errno of the first write that failed.
[[nodiscard]] int standardOutputError();

// True when standard output is a terminal.
[[nodiscard]] bool standardOutputIsTerminal();

} // namespace vorlak

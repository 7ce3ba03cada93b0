// The console: buffered formatted output on standard output, and a raw write that goes straight
// to file descriptor 1, past the buffer (the engine's live percentage uses it).
#pragma once

#include <cstddef>

namespace vorlak {

// printf-style text into the stdout buffer.
[[gnu::format(printf, 1, 2)]] void consolePrint(const char* format, ...);

// Push everything buffered so far to the console.
void consoleFlush();

// Write n bytes straight to descriptor 1; the result is ignored by design.
void writeConsole(const void* bytes, std::size_t n);

} // namespace vorlak

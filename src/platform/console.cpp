#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "platform/file.h"

namespace vorlak {

void consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void errorPrint(const char* format, ...) {
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void consoleFlush() {
    std::fflush(stdout);
}

void writeConsole(const void* bytes, std::size_t n) {
    File console{STDOUT_FILENO};
    (void)writeBytes(console, bytes, n);
}

bool writeStandardOutput(const void* bytes, std::size_t n) {
    if (std::fflush(stdout) != 0) return false;
    File output{STDOUT_FILENO};
    return writeBytes(output, bytes, n) == n;
}

} // namespace vorlak

#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/standard_output.h"
#include "platform/system_calls.h"

namespace vorlak {

void consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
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

bool divertConsole(ConsoleDiversion& diversion) {
    const SystemCalls& calls = systemCalls();
    std::fflush(stdout);
    diversion.savedFd = calls.fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (diversion.savedFd < 0) return false;
    const int null = calls.open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
    if (null < 0 || calls.dup2(null, STDOUT_FILENO) < 0) {
        if (null >= 0) calls.close(null);
        calls.close(diversion.savedFd);
        diversion.savedFd = -1;
        return false;
    }
    calls.close(null);
    return true;
}

void restoreConsole(ConsoleDiversion& diversion) {
    const SystemCalls& calls = systemCalls();
    if (diversion.savedFd < 0) return;
    std::fflush(stdout);
    calls.dup2(diversion.savedFd, STDOUT_FILENO);
    calls.close(diversion.savedFd);
    diversion.savedFd = -1;
}

} // namespace vorlak

/*
 * Sends text through the stdout buffer and raw bytes straight to descriptor 1. The buffer is
 * flushed before diagnostics and data, so that they come out after earlier text. The first failure
 * noted is kept in shared state, where later ones do not replace it, until standardOutputError
 * returns it.
 */
#include "platform/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "platform/file.h"
#include "platform/system_calls.h"

namespace vorlak {

namespace {

// The errno of the first write to standard output that failed, 0 while none has.
int firstOutputError = 0;

bool errorPrintSilenced = false;

void noteOutputError(int error) {
    // 0 stands for no failure, so an error that comes without an errno is stored as EIO.
    if (firstOutputError == 0) firstOutputError = error != 0 ? error : EIO;
}

} // namespace

void consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (std::vprintf(format, args) < 0) noteOutputError(errno);
    va_end(args);
}

void errorPrint(const char* format, ...) {
    if (std::fflush(stdout) != 0) noteOutputError(errno);
    if (errorPrintSilenced) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void silenceErrorPrint(bool silenced) {
    errorPrintSilenced = silenced;
}

void consoleFlush() {
    if (std::fflush(stdout) != 0) noteOutputError(errno);
}

// Does not flush first: text still in the buffer would appear after these bytes unless
// consoleFlush is called before.
void writeConsole(const void* bytes, std::size_t n) {
    File console{STDOUT_FILENO};
    (void)writeBytes(console, bytes, n);
}

bool writeStandardOutput(const void* bytes, std::size_t n) {
    if (std::fflush(stdout) != 0) {
        noteOutputError(errno);
        return false;
    }
    File output{STDOUT_FILENO};
    // A short write need not set errno; cleared here, it cannot pass on an older, unrelated error.
    errno = 0;
    if (writeBytes(output, bytes, n) == n) return true;
    noteOutputError(errno);
    return false;
}

int standardOutputError() {
    if (std::fflush(stdout) != 0) noteOutputError(errno);
    // The stream's error flag stays set after a failed write, so this also catches one that no
    // call here noted.
    if (std::ferror(stdout) != 0) noteOutputError(EIO);
    return firstOutputError;
}

bool standardOutputIsTerminal() {
    return systemCalls().isatty(STDOUT_FILENO) == 1;
}

} // namespace vorlak

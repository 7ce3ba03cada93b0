/*
 * Sends raw bytes to descriptor 1 past stdio, flushing stdout first so that text printed earlier
 * stays ahead of them.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorlak {

bool writeStandardOutput(const void* bytes, std::size_t n) {
    if (std::fflush(stdout) != 0) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        ssize_t written = ::write(STDOUT_FILENO, p, n);
        if (written < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too, since repeating it might never end.
        if (written <= 0) return false;
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace vorlak

/*
 * Fills the buffer by repeated reads, so a short read does not end it early.
 */
#include "platform/file.h"

#include <cerrno>
#include <unistd.h>

namespace vorlak {

std::size_t readBytes(File& file, void* destination, std::size_t n) {
    auto* p = static_cast<unsigned char*>(destination);
    std::size_t total = 0;
    while (total < n) {
        ssize_t got = ::read(file.fd, p + total, n - total);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file, negative an error; bytes already read still count.
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

} // namespace vorlak

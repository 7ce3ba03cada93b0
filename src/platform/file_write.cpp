/*
 * Writes until all n bytes are out, carrying on after each short write.
 */
#include "platform/file.h"

#include <cerrno>
#include <unistd.h>

namespace vorlak {

std::size_t writeBytes(File& file, const void* source, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(source);
    std::size_t total = 0;
    while (total < n) {
        ssize_t put = ::write(file.fd, p + total, n - total);
        if (put < 0 && errno == EINTR) continue;
        // Stopping on zero too avoids looping forever; a total below n tells the caller.
        if (put <= 0) break;
        total += static_cast<std::size_t>(put);
    }
    return total;
}

} // namespace vorlak

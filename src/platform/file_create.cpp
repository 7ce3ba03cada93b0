/*
 * Opens path for reading and writing, creating it or emptying the file there, and retries when a
 * signal interrupts.
 */
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>

namespace vorlak {

bool createOrReplace(File& file, const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    file.fd = fd;
    return fd >= 0;
}

} // namespace vorlak

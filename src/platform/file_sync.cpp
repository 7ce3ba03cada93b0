/*
 * Flushes an open file with fsync, starting again when a signal interrupts; a closed file gives
 * false.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <unistd.h>

namespace vorlak {

bool syncFile(File& file) {
    if (file.fd < 0) return false;
    int result;
    do {
        result = ::fsync(file.fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace vorlak

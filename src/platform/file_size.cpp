/*
 * Asks the open descriptor, not a path, for the size, and leaves size untouched on failure.
 */
#include "platform/file.h"

#include <sys/stat.h>

namespace vorlak {

bool fileSize(const File& file, std::uint64_t& size) {
    struct stat info;
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || info.st_size < 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

} // namespace vorlak

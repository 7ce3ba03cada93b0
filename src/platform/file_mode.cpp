/*
 * Sets permissions through the descriptor; the mask drops file type bits, so 0100644 becomes 0644.
 */
#include "platform/file_replace.h"

#include <sys/stat.h>

namespace vorlak {

bool setFileMode(File& file, std::uint32_t mode) {
    return file.fd >= 0 && ::fchmod(file.fd, static_cast<mode_t>(mode & 07777)) == 0;
}

} // namespace vorlak

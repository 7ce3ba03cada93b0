#include "platform/directory.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/side_name.h"

namespace vorlak {

bool createTemporaryIn(const Directory& directory, File& file, std::span<char> name) {
    file.fd = -1;
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        // No directory part: the name is relative to the open directory.
        if (!makeSideName("", attempt, name)) return false;
        int fd;
        do {
            // O_EXCL never opens what stands there, a link planted under the name included.
            fd = ::openat(directory.fd, name.data(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            file.fd = fd;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace vorlak

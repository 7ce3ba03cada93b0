#include "platform/file_replace.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/side_name.h"

namespace vorlak {

bool createFileBeside(File& file, const char* path, std::span<char> name) {
    file.fd = -1;
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        if (!makeSideName(path, attempt, name)) return false;
        int fd;
        do {
            // O_EXCL: never an existing file, and never through a link planted under the name.
            fd = ::open(name.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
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

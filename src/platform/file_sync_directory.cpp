/*
 * Cuts path down to its directory, opens that and flushes it; a directory that is too long or
 * cannot be opened is passed over silently.
 */
#include "platform/file_replace.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/path_limits.h"

namespace vorlak {

void syncDirectoryOf(const char* path) {
    char directory[MaxPathLength + 1];
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        directory[0] = '.';
        directory[1] = '\0';
    } else {
        // The root keeps its slash: "/a" gives length 1, "/"; "/a/b" gives 2, "/a".
        const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (length >= sizeof directory) return;
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace vorlak

/*
 * Opens a directory as a descriptor, making it and its missing parents on request, and closes it
 * again. Creation is tried only when the first open fails with ENOENT; a second open then decides
 * the result.
 */
#include "platform/directory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_limits.h"

namespace vorlak {

namespace {

int openAsDirectory(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Makes every missing directory along path, parents first.
bool makeDirectories(const char* path) {
    char partial[MaxPathLength + 1];
    const std::size_t length = std::strlen(path);
    if (length > MaxPathLength) return false;
    std::memcpy(partial, path, length + 1);
    // Starts at 1 so that a leading '/' is not cut to an empty path. For "a/b" it makes "a", then
    // "a/b" at the closing zero byte.
    for (std::size_t i = 1; i <= length; ++i) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        // EEXIST may also mean a file stands there; opening with O_DIRECTORY afterwards refuses
        // it.
        if (::mkdir(partial, 0777) != 0 && errno != EEXIST) return false;
        partial[i] = kept;
    }
    return true;
}

} // namespace

bool openDirectory(Directory& directory, const char* path, bool create) {
    directory.fd = openAsDirectory(path);
    if (directory.fd < 0 && create && errno == ENOENT && makeDirectories(path)) {
        directory.fd = openAsDirectory(path);
    }
    return directory.fd >= 0;
}

void closeDirectory(Directory& directory) {
    if (directory.fd >= 0) ::close(directory.fd);
    // Makes a second close do nothing.
    directory.fd = -1;
}

} // namespace vorlak

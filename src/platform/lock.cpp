#include "platform/lock.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/path.h"
#include "platform/side_name.h"
#include "platform/system_calls.h"

namespace vorlak {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The names makeSideName gives: the prefix and exactly its hex digits.
bool isSideName(const char* name) {
    const std::size_t prefixLength = std::strlen(SideNamePrefix);
    if (std::strncmp(name, SideNamePrefix, prefixLength) != 0) return false;
    const char* digits = name + prefixLength;
    for (std::size_t i = 0; i < SideNameDigits; ++i) {
        if (!isHex(digits[i])) return false;
    }
    return digits[SideNameDigits] == '\0';
}

// Removes name from the directory when it is a regular file that no process holds locked:
// every living run keeps a lock on each temporary it has open.
void removeIfStale(int directoryFd, const char* name) {
    const SystemCalls& calls = systemCalls();
    const int fd = retryInterrupted([&] {
        return calls.openat(directoryFd, name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    });
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    // The name must still be the file examined when it goes.
    if (calls.fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        calls.flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        calls.fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        (void)calls.unlinkat(directoryFd, name, 0);
    }
    calls.close(fd);
}

} // namespace

bool lockDirectoryOf(DirectoryLock& lock, const char* path, LockMode mode) {
    const SystemCalls& calls = systemCalls();
    lock.fd = -1;
    lock.mode = mode;
    if (!directoryOf(path, lock.directory)) return false;
    const int fd = retryInterrupted(
        [&] { return calls.open(lock.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (fd < 0) return false;
    const int operation = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
    if (retryInterrupted([&] { return calls.flock(fd, operation); }) != 0) {
        calls.close(fd);
        return false;
    }
    lock.fd = fd;
    return true;
}

void unlockDirectory(DirectoryLock& lock) {
    if (lock.fd >= 0) systemCalls().close(lock.fd); // closing the directory drops its lock
    lock.fd = -1;
}

void removeStaleTemporaries(const DirectoryLock& lock) {
    if (lock.fd < 0 || lock.mode != LockMode::Exclusive) return;
    const SystemCalls& calls = systemCalls();
    DIR* listing = calls.opendir(lock.directory);
    if (listing == nullptr) return;
    // Names are collected first: removing entries while the listing runs may make it skip some.
    static constexpr std::size_t MaxAtOnce = 64;
    char found[MaxAtOnce][SideNameLength + 1];
    std::size_t count = 0;
    while (const dirent* entry = calls.readdir(listing)) {
        if (count < MaxAtOnce && isSideName(entry->d_name)) {
            std::memcpy(found[count++], entry->d_name, SideNameLength + 1);
        }
    }
    calls.closedir(listing);
    for (std::size_t i = 0; i < count; ++i) removeIfStale(lock.fd, found[i]);
}

} // namespace vorlak

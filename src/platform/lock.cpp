#include "platform/lock.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/file_replace.h"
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

// A placeholder note (see side_name.h) whose writer died: the empty file it claimed the final
// name with goes too. Whatever else stands there now (the finished file, or anything put there
// since) is left alone.
void removeNotedPlaceholder(int directoryFd, int noteFd) {
    const SystemCalls& calls = systemCalls();
    static constexpr std::size_t MarkLength = sizeof PlaceholderNoteMark - 1;
    char note[MarkLength + MaxNameLength + 1];
    std::size_t got = 0;
    while (got < sizeof note) {
        const ssize_t n =
            retryInterrupted([&] { return calls.read(noteFd, note + got, sizeof note - got); });
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got <= MarkLength || got >= sizeof note ||
        std::memcmp(note, PlaceholderNoteMark, MarkLength) != 0) {
        return;
    }
    note[got] = '\0';
    const char* name = note + MarkLength;
    if (std::strlen(name) != got - MarkLength || std::strchr(name, '/') != nullptr) return;
    struct stat there {};
    if (calls.fstatat(directoryFd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(there.st_mode) && there.st_size == 0) {
        (void)calls.unlinkat(directoryFd, name, 0);
    }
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
        removeNotedPlaceholder(directoryFd, fd);
        (void)calls.unlinkat(directoryFd, name, 0);
    }
    calls.close(fd);
}

// True when some user may write to and search the directory without listing it: such a user
// cannot open it to lock it, so every run there meets on the lock file instead.
bool someWriterCannotList(std::uint32_t mode) {
    static constexpr std::uint32_t Classes[][3] = {
        {S_IRUSR, S_IWUSR, S_IXUSR}, {S_IRGRP, S_IWGRP, S_IXGRP}, {S_IROTH, S_IWOTH, S_IXOTH}};
    return std::ranges::any_of(Classes, [&](const std::uint32_t(&bits)[3]) {
        return (mode & bits[1]) != 0 && (mode & bits[2]) != 0 && (mode & bits[0]) == 0;
    });
}

// Writes the path of the lock file of directory to path; false when it does not fit.
bool lockFileIn(const char* directory, std::span<char> path) {
    const std::size_t length = std::strlen(directory);
    if (length + 1 + sizeof LockFileName > path.size()) return false;
    std::memcpy(path.data(), directory, length);
    path[length] = '/';
    std::memcpy(path.data() + length + 1, LockFileName, sizeof LockFileName);
    return true;
}

// Writes the path of the directory's lock file to path: the directory part of name (a path
// relative to some directory, "" when name has none) and LockFileName. False when it does not
// fit.
bool lockFileBeside(const char* name, std::span<char> path) {
    const std::size_t prefix = directoryPrefixLength(name);
    if (prefix + sizeof LockFileName > path.size()) return false;
    std::memcpy(path.data(), name, prefix);
    std::memcpy(path.data() + prefix, LockFileName, sizeof LockFileName);
    return true;
}

// Opens the directory's lock file, making it when it is missing. A new one is made readable by
// everyone, so that every user who may write to the directory can open it to lock it.
int openLockFile(const char* directory) {
    const SystemCalls& calls = systemCalls();
    char path[MaxPathLength + 1];
    if (!lockFileIn(directory, path)) return -1;

    static constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = retryInterrupted(
        [&] { return calls.open(path, O_RDONLY | O_CREAT | O_EXCL | Flags, 0644); });
    if (fd >= 0) {
        (void)calls.fchmod(fd, 0644);
        return fd;
    }
    if (errno != EEXIST) return -1;
    for (const int access : {O_RDONLY, O_WRONLY}) {
        fd = retryInterrupted([&] { return calls.open(path, access | Flags, 0); });
        if (fd >= 0) break;
    }
    struct stat info {};
    if (fd >= 0 && (calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        calls.close(fd);
        return -1;
    }
    return fd;
}

// The side names a lock file lists: each one that no process holds locked goes, and the list is
// emptied. Names that are no side names are passed over: anyone who may write to the file may
// have written them.
void removeListedSideFiles(const DirectoryLock& lock) {
    const SystemCalls& calls = systemCalls();
    static constexpr std::size_t MaxListed = 64;
    char list[MaxListed * (SideNameLength + 1) + 1];
    std::size_t got = 0;
    if (calls.lseek(lock.fileFd, 0, SEEK_SET) != 0) return;
    while (got < sizeof list - 1) {
        const ssize_t n = retryInterrupted(
            [&] { return calls.read(lock.fileFd, list + got, sizeof list - 1 - got); });
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    list[got] = '\0';
    char path[MaxPathLength + 1];
    const std::size_t length = std::strlen(lock.directory);
    for (char* line = list; *line != '\0';) {
        char* end = std::strchr(line, '\n');
        if (end == nullptr) break; // a line cut short: its writer died while writing it
        *end = '\0';
        if (isSideName(line) && length + 1 + SideNameLength < sizeof path) {
            std::memcpy(path, lock.directory, length);
            path[length] = '/';
            std::memcpy(path + length + 1, line, SideNameLength + 1);
            removeIfStale(AT_FDCWD, path);
        }
        line = end + 1;
    }
    char lockPath[MaxPathLength + 1];
    if (!lockFileIn(lock.directory, lockPath)) return;
    const int fd = retryInterrupted([&] {
        return calls.open(lockPath, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    });
    if (fd >= 0) calls.close(fd);
}

bool lockFd(int fd, LockMode mode) {
    const int operation = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
    return retryInterrupted([&] { return systemCalls().flock(fd, operation); }) == 0;
}

// Locks the directory lock.directory names, whose mode is given: the directory itself when this
// process can open it, and its lock file where some writer could not.
bool lockDirectory(DirectoryLock& lock, std::uint32_t mode) {
    const SystemCalls& calls = systemCalls();
    const int fd = retryInterrupted(
        [&] { return calls.open(lock.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (fd >= 0 && !lockFd(fd, lock.mode)) {
        calls.close(fd);
        return false; // a file system without locks
    }
    if (fd < 0 && errno != EACCES) return false;
    if (fd >= 0 && !someWriterCannotList(mode)) {
        lock.fd = fd;
        return true;
    }
    const int file = openLockFile(lock.directory);
    if (file >= 0 && lockFd(file, lock.mode)) {
        lock.fd = fd;
        lock.fileFd = file;
        return true;
    }
    if (file >= 0) calls.close(file);
    // Only a run that could open the directory holds anything now; without the lock file it
    // still keeps out every run that can open it.
    lock.fd = fd;
    return fd >= 0;
}

// Starts a lock of the directory that holds path: its name, identity and mode. False when it
// cannot be examined.
bool describeDirectoryOf(DirectoryLock& lock, const char* path, LockMode mode,
                         std::uint32_t& directoryMode) {
    lock.fd = -1;
    lock.fileFd = -1;
    lock.mode = mode;
    if (!directoryOf(path, lock.directory)) return false;
    struct stat info {};
    if (systemCalls().stat(lock.directory, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    lock.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
    directoryMode = static_cast<std::uint32_t>(info.st_mode & 07777);
    return true;
}

} // namespace

void noteSideName(int directoryFd, const char* name) {
    const SystemCalls& calls = systemCalls();
    char lockPath[MaxPathLength + 1];
    if (!lockFileBeside(name, lockPath)) return;
    const int fd = retryInterrupted([&] {
        return calls.openat(directoryFd, lockPath,
                            O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                            0);
    });
    if (fd < 0) return;
    struct stat info {};
    const char* base = name + directoryPrefixLength(name);
    char line[SideNameLength + 1];
    const std::size_t length = std::strlen(base);
    if (calls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && length == SideNameLength) {
        std::memcpy(line, base, length);
        line[length] = '\n';
        (void)retryInterrupted([&] { return calls.write(fd, line, sizeof line); });
    }
    calls.close(fd);
}

void removeStaleSideFiles(int directoryFd, const char* directory) {
    const SystemCalls& calls = systemCalls();
    DIR* listing = calls.opendir(directory);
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
    for (std::size_t i = 0; i < count; ++i) removeIfStale(directoryFd, found[i]);
}

bool lockDirectoryOf(DirectoryLock& lock, const char* path, LockMode mode) {
    std::uint32_t directoryMode = 0;
    return describeDirectoryOf(lock, path, mode, directoryMode) &&
           lockDirectory(lock, directoryMode);
}

void unlockDirectory(DirectoryLock& lock) {
    // Closing the directory or the lock file drops its lock.
    if (lock.fd >= 0) systemCalls().close(lock.fd);
    if (lock.fileFd >= 0) systemCalls().close(lock.fileFd);
    lock.fd = -1;
    lock.fileFd = -1;
}

bool lockDirectoriesOf(DirectoryLocks& locks, const char* const* paths, std::size_t pathCount,
                       LockMode mode) {
    locks.count = 0;
    std::array<std::uint32_t, DirectoryLocks::MaxDirectories> modes{};
    auto add = [&](const char* path) {
        if (locks.count >= locks.held.size()) return;
        DirectoryLock& lock = locks.held[locks.count];
        std::uint32_t directoryMode = 0;
        if (!describeDirectoryOf(lock, path, mode, directoryMode)) return;
        for (std::size_t i = 0; i < locks.count; ++i) {
            if (locks.held[i].identity == lock.identity) return;
        }
        modes[locks.count++] = directoryMode;
    };
    char target[MaxPathLength + 1];
    for (std::size_t i = 0; i < pathCount; ++i) {
        add(paths[i]); // where a new file of that name is made
        if (inspectEntry(paths[i]).kind == PathKind::Link &&
            resolveLinks(paths[i], std::span(target))) {
            add(target); // where the file it stands for is replaced
        }
    }
    // One order for every run: by device, then inode (an insertion sort of a few entries,
    // moving each directory's mode with it).
    const auto before = [&](std::size_t a, std::size_t b) {
        const FileIdentity& x = locks.held[a].identity;
        const FileIdentity& y = locks.held[b].identity;
        return x.device != y.device ? x.device < y.device : x.inode < y.inode;
    };
    for (std::size_t i = 1; i < locks.count; ++i) {
        for (std::size_t j = i; j > 0 && before(j, j - 1); --j) {
            std::swap(locks.held[j], locks.held[j - 1]);
            std::swap(modes[j], modes[j - 1]);
        }
    }
    // Those that cannot be locked are left out; the rest keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < locks.count; ++i) {
        if (!lockDirectory(locks.held[i], modes[i])) continue;
        if (kept != i) std::swap(locks.held[kept], locks.held[i]);
        ++kept;
    }
    locks.count = kept;
    return locks.count > 0;
}

void unlockDirectories(DirectoryLocks& locks) {
    for (std::size_t i = locks.count; i-- > 0;) unlockDirectory(locks.held[i]);
    locks.count = 0;
}

void removeStaleTemporaries(const DirectoryLock& lock) {
    if (lock.mode != LockMode::Exclusive) return;
    if (lock.fd >= 0) removeStaleSideFiles(lock.fd, lock.directory);
    if (lock.fileFd >= 0) removeListedSideFiles(lock);
}

} // namespace vorlak

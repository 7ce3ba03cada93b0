// The system calls this layer makes, as one table of entries that start out as the real calls.
// Every call in src/platform goes through the table, so a test can put a stand-in in place of
// one entry (a read that runs dry, a rename that fails) and put the real calls back afterwards.
// For this layer and its tests only.
#pragma once

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace vorlak {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int directoryFd, const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t n);
    ssize_t (*write)(int fd, const void* buffer, size_t n);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fcntl)(int fd, int command, int argument);
    int (*close)(int fd);
    int (*flock)(int fd, int operation);
    int (*fstat)(int fd, struct stat* info);
    int (*fstatat)(int directoryFd, const char* path, struct stat* info, int flags);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    int (*access)(const char* path, int mode);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fsync)(int fd);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rename)(const char* from, const char* to);
    int (*renameat)(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to);
    int (*renameat2)(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to,
                     unsigned flags);
    int (*link)(const char* from, const char* to);
    int (*linkat)(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to,
                  int flags);
    int (*unlink)(const char* path);
    int (*unlinkat)(int directoryFd, const char* path, int flags);
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    pid_t (*getpid)();
    sighandler_t (*signal)(int number, sighandler_t handler);
    int (*clock_gettime)(clockid_t clock, timespec* now);
    int (*isatty)(int fd);
};

// The table in use; tests change its entries.
[[nodiscard]] SystemCalls& systemCalls();

// Puts the real call back into every entry.
void resetSystemCalls();

// Makes call again while it fails with EINTR (a signal came before it did anything); returns
// the result of the last attempt.
template <typename Call> [[nodiscard]] auto retryInterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace vorlak

/*
 * Keeps one process-wide table of function pointers to the system calls, which callers reach and
 * change through a reference and which can be set back from a constant copy.
 */
#include "platform/system_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorlak {

namespace {

// open, openat and fcntl take their last argument through "...", so they get fixed signatures.
constexpr SystemCalls RealSystemCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .openat = [](int directoryFd, const char* path, int flags,
                 mode_t mode) { return ::openat(directoryFd, path, flags, mode); },
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    .close = ::close,
    .flock = ::flock,
    .fstat = ::fstat,
    .fstatat = ::fstatat,
    .stat = ::stat,
    .lstat = ::lstat,
    .access = ::access,
    .readlink = ::readlink,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .fsync = ::fsync,
    .mkdir = ::mkdir,
    .rename = ::rename,
    .renameat = ::renameat,
    .renameat2 = ::renameat2,
    .link = ::link,
    .linkat = ::linkat,
    .unlink = ::unlink,
    .unlinkat = ::unlinkat,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .getpid = ::getpid,
    .signal = ::signal,
    .clock_gettime = ::clock_gettime,
    .isatty = ::isatty,
};

// Initialized from a constant, so it is ready before any dynamic initializer runs. No lock guards
// it: changing an entry while another thread calls through it is a data race.
SystemCalls current = RealSystemCalls;

} // namespace

SystemCalls& systemCalls() {
    return current;
}

// Assigns the whole table in place, so references from systemCalls() stay valid and see the real
// calls again.
void resetSystemCalls() {
    current = RealSystemCalls;
}

} // namespace vorlak

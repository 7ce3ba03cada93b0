// Keeping runs on one archive apart: advisory locks on the directories that hold the archive's
// files. A lock belongs to the open directory, so closing it or the end of the process (a crash
// or a kill included) drops it. Runs that change the archive take it exclusively from before
// they read the archive until their new files are in place; runs that only read take it shared
// while they read.
//
// A directory that some user may write to but not list (mode 0300, say) cannot be opened by
// that user, so there the lock is also taken on a lock file in the directory, LockFileName,
// made by the first run that needs it and kept: every run there, whether it can list the
// directory or not, meets the others on that file. Patterns never take it (its name begins
// with a '.') and cleaning up leaves it alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_identity.h"
#include "platform/path_limits.h"

namespace vorlak {

enum class LockMode : std::uint8_t {
    Shared,    // readers: any number at once, none while a writer holds it
    Exclusive, // one writer, alone
};

constexpr char LockFileName[] = ".vorlak-lock";

struct DirectoryLock {
    int fd = -1;     // the locked directory, open while the lock is held; -1 when unreadable
    int fileFd = -1; // the locked lock file, when the directory needs one
    LockMode mode = LockMode::Shared;
    FileIdentity identity{};                // the directory's
    char directory[MaxPathLength + 1] = {}; // its path
};

// Locks the directory that holds path, waiting while another process holds a lock that excludes
// this one. False, with nothing held, when neither the directory nor its lock file can be
// locked (a file system that keeps no locks, a directory that cannot be examined); the run then
// goes on without one, as it would have before locks existed.
[[nodiscard]] bool lockDirectoryOf(DirectoryLock& lock, const char* path, LockMode mode);

// Drops the lock; dropping one that is not held does nothing.
void unlockDirectory(DirectoryLock& lock);

// The locks of every directory one run's files live in: the directory of each path it is given
// and, where a path is a symbolic link, the directory where its chain of links ends. Each
// directory is locked once, and all are locked in the order of their device and inode, so two
// runs that need the same directories never wait for each other in a circle.
struct DirectoryLocks {
    static constexpr std::size_t MaxDirectories = 24;
    std::array<DirectoryLock, MaxDirectories> held;
    std::size_t count = 0;
};

// Locks the directories of the paths (see DirectoryLocks); those that cannot be locked are left
// out, as lockDirectoryOf leaves one. False when none could be locked.
[[nodiscard]] bool lockDirectoriesOf(DirectoryLocks& locks, const char* const* paths,
                                     std::size_t pathCount, LockMode mode);

// Drops every lock of the set.
void unlockDirectories(DirectoryLocks& locks);

// With the lock held exclusively: removes the hidden temporary files (".vorlak-" and 12 hex
// digits) that runs stopped before their end left in the directory. No living run of either
// program has temporaries there then (each holds the directory's lock while it has), except
// one whose archive's files lead here through links: a temporary that a process still has
// open, and so locked, is left alone, and so is anything that is no regular file. Where the
// directory has a lock file, the side names runs noted in it are removed as well (each run
// notes there every temporary it makes, so that a run that cannot list the directory still
// finds them), and the list is emptied.
void removeStaleTemporaries(const DirectoryLock& lock);

} // namespace vorlak

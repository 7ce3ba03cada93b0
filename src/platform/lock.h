// Keeping runs on one archive apart: an advisory lock on the directory that holds the archive.
// The lock belongs to the open directory, so closing it or the end of the process (a crash or a
// kill included) drops it, and nothing is added to the directory for it. Runs that change the
// archive take it exclusively from before they read the archive until their new files are in
// place; runs that only read take it shared while they read.
#pragma once

#include <cstdint>

#include "platform/path_limits.h"

namespace vorlak {

enum class LockMode : std::uint8_t {
    Shared,    // readers: any number at once, none while a writer holds it
    Exclusive, // one writer, alone
};

struct DirectoryLock {
    int fd = -1; // the locked directory, open while the lock is held
    LockMode mode = LockMode::Shared;
    char directory[MaxPathLength + 1] = {}; // its path
};

// Locks the directory that holds path, waiting while another process holds a lock that excludes
// this one. False, with nothing held, when the directory cannot be opened or its file system
// keeps no locks; the run then goes on without one, as it would have before locks existed.
[[nodiscard]] bool lockDirectoryOf(DirectoryLock& lock, const char* path, LockMode mode);

// Drops the lock; dropping one that is not held does nothing.
void unlockDirectory(DirectoryLock& lock);

// With the lock held exclusively: removes the hidden temporary files (".vorlak-" and 12 hex
// digits) that runs stopped before their end left in the directory. No living run of either
// program has temporaries there then (each holds the directory's lock while it has), except
// one whose archive's files lead here through links: a temporary that a process still has
// open, and so locked, is left alone, and so is anything that is no regular file.
void removeStaleTemporaries(const DirectoryLock& lock);

} // namespace vorlak

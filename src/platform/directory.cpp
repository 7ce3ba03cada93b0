#include "platform/directory.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/path_limits.h"
#include "platform/side_name.h"
#include "platform/system_calls.h"

namespace vorlak {

namespace {

int openAsDirectory(const char* path) {
    return retryInterrupted(
        [&] { return systemCalls().open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
}

// Makes every missing directory along path, parents first.
bool makeDirectories(const char* path) {
    char partial[MaxPathLength + 1];
    const std::size_t length = std::strlen(path);
    if (length > MaxPathLength) return false;
    std::memcpy(partial, path, length + 1);
    for (std::size_t i = 1; i <= length; ++i) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        if (systemCalls().mkdir(partial, 0777) != 0 && errno != EEXIST) return false;
        partial[i] = kept;
    }
    return true;
}

// Writes a placeholder note for finalName (see side_name.h) into the directory; its name goes
// to name. False when it cannot be written.
bool writePlaceholderNote(const Directory& directory, const char* finalName, File& note,
                          std::span<char> name) {
    const std::size_t length = std::strlen(finalName);
    if (length > MaxNameLength || !createSideFile(directory.fd, "", O_WRONLY, note, name)) {
        return false;
    }
    char text[sizeof PlaceholderNoteMark + MaxNameLength];
    std::memcpy(text, PlaceholderNoteMark, sizeof PlaceholderNoteMark - 1);
    std::memcpy(text + sizeof PlaceholderNoteMark - 1, finalName, length);
    const std::size_t size = sizeof PlaceholderNoteMark - 1 + length;
    if (writeBytes(note, text, size) == size) return true;
    closeFile(note);
    (void)systemCalls().unlinkat(directory.fd, name.data(), 0);
    return false;
}

// Claims finalName with an empty file and renames the temporary over it.
PlaceResult claimAndPlace(const Directory& directory, const char* temporaryName,
                          const char* finalName) {
    const SystemCalls& calls = systemCalls();
    const int fd = retryInterrupted([&] {
        return calls.openat(directory.fd, finalName,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    });
    if (fd < 0) return errno == EEXIST ? PlaceResult::Exists : PlaceResult::Failed;
    // What stands there now is this run's placeholder.
    struct stat made {};
    const bool known = calls.fstat(fd, &made) == 0;
    calls.close(fd);
    // True while the final name still holds that placeholder; named gets what stands there.
    struct stat named {};
    const auto holdsPlaceholder = [&] {
        return known && calls.fstatat(directory.fd, finalName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               named.st_dev == made.st_dev && named.st_ino == made.st_ino;
    };
    if (holdsPlaceholder() &&
        calls.renameat(directory.fd, temporaryName, directory.fd, finalName) == 0) {
        return PlaceResult::Placed;
    }
    // Only the placeholder made here is taken away again, never what replaced it.
    if (holdsPlaceholder() && named.st_size == 0) calls.unlinkat(directory.fd, finalName, 0);
    return PlaceResult::Failed;
}

// Without that rename and without hard links: an empty file created under the final name claims
// it (the exclusive create fails when anything stands there, a link included), then the file
// is renamed over it, as long as the name still holds that very placeholder. A note beside it
// names the placeholder while it stands, so that if this run dies before the rename, the next
// run in the directory takes the empty file away instead of taking it for the finished one.
PlaceResult placeOverPlaceholder(const Directory& directory, const char* temporaryName,
                                 const char* finalName) {
    File note;
    std::array<char, SideNameLength + 1> noteName{};
    if (!writePlaceholderNote(directory, finalName, note, noteName)) return PlaceResult::Failed;
    const PlaceResult placed = claimAndPlace(directory, temporaryName, finalName);
    closeFile(note);
    (void)systemCalls().unlinkat(directory.fd, noteName.data(), 0);
    return placed;
}

} // namespace

SystemOutcome openDirectory(Directory& directory, const char* path, bool create) {
    directory.fd = openAsDirectory(path);
    if (directory.fd < 0 && create && errno == ENOENT && makeDirectories(path)) {
        directory.fd = openAsDirectory(path);
    }
    if (directory.fd < 0) return systemFailure(errno);
    // Shared, as every run that writes here holds it: an update cleaning up stale temporaries
    // (it holds the lock exclusively) waits until this run's temporaries are placed or gone. A
    // file system without locks only loses that guard.
    // Alone in the directory, the run first clears away what runs that died left there: their
    // temporaries and the placeholders their notes name.
    if (systemCalls().flock(directory.fd, LOCK_EX | LOCK_NB) == 0) {
        removeStaleSideFiles(directory.fd, path);
    }
    (void)retryInterrupted([&] { return systemCalls().flock(directory.fd, LOCK_SH); });
    return {};
}

void closeDirectory(Directory& directory) {
    if (directory.fd >= 0) systemCalls().close(directory.fd);
    directory.fd = -1;
}

bool existsInDirectory(const Directory& directory, const char* name) {
    struct stat info;
    return systemCalls().fstatat(directory.fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool createTemporaryIn(const Directory& directory, File& file, std::span<char> name) {
    // No directory part: the name is relative to the open directory.
    return createSideFile(directory.fd, "", O_WRONLY, file, name);
}

PlaceResult placeFile(const Directory& directory, const char* temporaryName, const char* finalName,
                      bool replace) {
    const SystemCalls& calls = systemCalls();
    if (replace) {
        return calls.renameat(directory.fd, temporaryName, directory.fd, finalName) == 0
                   ? PlaceResult::Placed
                   : PlaceResult::Failed;
    }
    if (calls.renameat2(directory.fd, temporaryName, directory.fd, finalName, RENAME_NOREPLACE) ==
        0) {
        return PlaceResult::Placed;
    }
    if (errno == EEXIST) return PlaceResult::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return PlaceResult::Failed;
    // A file system without that rename: a second link fails just as surely when the name is
    // taken; the temporary name is dropped once the file stands under its own.
    if (calls.linkat(directory.fd, temporaryName, directory.fd, finalName, 0) == 0) {
        calls.unlinkat(directory.fd, temporaryName, 0);
        return PlaceResult::Placed;
    }
    if (errno == EEXIST) return PlaceResult::Exists;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return PlaceResult::Failed;
    return placeOverPlaceholder(directory, temporaryName, finalName);
}

bool removeFromDirectory(const Directory& directory, const char* name) {
    return systemCalls().unlinkat(directory.fd, name, 0) == 0;
}

} // namespace vorlak

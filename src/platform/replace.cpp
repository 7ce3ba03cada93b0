#include "platform/file_replace.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/path_limits.h"
#include "platform/side_name.h"
#include "platform/system_calls.h"

namespace vorlak {

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int MaxLinksFollowed = 40;

PathInfo describe(const char* path, int statError, const struct stat& info) {
    PathInfo result;
    if (statError != 0) {
        // A missing component or a link into nowhere: nothing stands there. Anything else
        // (no permission to look, a loop of links) cannot be treated as a free name.
        result.kind =
            (statError == ENOENT || statError == ENOTDIR) ? PathKind::Missing : PathKind::Other;
        result.error = statError;
        return result;
    }
    result.kind = S_ISREG(info.st_mode)   ? PathKind::Regular
                  : S_ISLNK(info.st_mode) ? PathKind::Link
                                          : PathKind::Other;
    result.pipeOrSocket = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    result.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    result.owner = static_cast<std::uint32_t>(info.st_uid);
    result.group = static_cast<std::uint32_t>(info.st_gid);
    result.examined = true;
    result.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    result.writable = result.kind == PathKind::Regular && path != nullptr &&
                      systemCalls().access(path, W_OK) == 0;
    return result;
}

// A 64-bit mix (splitmix64 finaliser) so that neighbouring inputs give unrelated names.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// Copies the regular file at path into a new file under a side name of it, with its mode, and
// flushes the copy, which stays open (and locked) in keptFile; for file systems where a second
// link cannot be made.
bool copyBeside(const char* path, std::span<char> kept, File& keptFile) {
    File source;
    if (!openForReading(source, path)) return false;
    const PathInfo original = inspectFile(source);
    std::uint64_t size = 0;
    File copy;
    if (!fileSize(source, size) || !createFileBeside(copy, path, kept)) {
        closeFile(source);
        return false;
    }
    std::uint64_t total = 0;
    unsigned char buffer[16384];
    for (std::size_t got = sizeof buffer; got == sizeof buffer;) {
        got = readBytes(source, buffer, sizeof buffer);
        if (writeBytes(copy, buffer, got) != got) break;
        total += got;
    }
    closeFile(source);
    // The owner goes first: a change of owner may clear the set-user-ID bit of the mode.
    (void)setFileOwner(copy, original);
    const bool copied = total == size && original.kind == PathKind::Regular &&
                        setFileMode(copy, original.mode) && syncFile(copy);
    if (!copied) {
        closeFile(copy);
        (void)systemCalls().unlink(kept.data());
        return false;
    }
    keptFile = copy;
    return true;
}

// Opens the second link kept and locks it where the file could not be locked before the link
// was made.
void holdKeptLink(const char* kept, File& keptFile) {
    const SystemCalls& calls = systemCalls();
    keptFile.fd = retryInterrupted(
        [&] { return calls.open(kept, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0); });
    if (keptFile.fd >= 0) (void)calls.flock(keptFile.fd, LOCK_EX | LOCK_NB);
}

// Locks the file just made under name (relative to directoryFd) as in use, as every temporary of
// a run is while it is there. A run cleaning up stale temporaries locks a file before it
// removes it, so a lock that cannot be had, or a name that no longer holds the file once the
// lock is had, means a cleaner got there first. A file system without locks only makes the
// mark missing.
bool markedInUse(int directoryFd, const char* name, int fd) {
    const SystemCalls& calls = systemCalls();
    if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    // Only a name known to be gone or taken by another file counts: a look that fails leaves
    // the file to this run, which removes it itself when it is done.
    struct stat opened {};
    struct stat named {};
    if (calls.fstat(fd, &opened) != 0) return true;
    if (calls.fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno != ENOENT;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

PathInfo inspectPath(const char* path) {
    struct stat info {};
    const int statError = systemCalls().stat(path, &info) == 0 ? 0 : errno;
    return describe(path, statError, info);
}

PathInfo inspectEntry(const char* path) {
    struct stat info {};
    const int statError = systemCalls().lstat(path, &info) == 0 ? 0 : errno;
    return describe(path, statError, info);
}

bool resolveLinks(const char* path, std::span<char> target) {
    const SystemCalls& calls = systemCalls();
    const std::size_t pathLength = std::strlen(path);
    if (pathLength + 1 > target.size()) return false;
    std::memcpy(target.data(), path, pathLength + 1);

    char link[MaxPathLength + 1];
    for (int hops = 0; hops <= MaxLinksFollowed; ++hops) {
        struct stat info {};
        if (calls.lstat(target.data(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        const ssize_t got = calls.readlink(target.data(), link, sizeof link);
        if (got <= 0 || static_cast<std::size_t>(got) >= sizeof link) return false;
        const auto linkLength = static_cast<std::size_t>(got);
        link[linkLength] = '\0';

        // An absolute link replaces the path; a relative one is taken from the link's directory.
        const std::size_t keep = link[0] == '/' ? 0 : directoryPrefixLength(target.data());
        if (keep + linkLength + 1 > target.size()) return false;
        std::memcpy(target.data() + keep, link, linkLength + 1);
    }
    return false; // a loop, or a chain longer than the system would follow
}

bool makeSideName(const char* path, unsigned attempt, std::span<char> name) {
    static constexpr std::size_t PrefixLength = sizeof SideNamePrefix - 1;
    static constexpr char Hex[] = "0123456789abcdef";

    const std::size_t directoryLength = directoryPrefixLength(path);
    if (directoryLength + SideNameLength + 1 > name.size()) return false;

    timespec now{};
    systemCalls().clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = mix((static_cast<std::uint64_t>(systemCalls().getpid()) << 32) ^ attempt);
    seed = mix(seed ^ static_cast<std::uint64_t>(now.tv_sec) * 1000000007u ^
               static_cast<std::uint64_t>(now.tv_nsec));

    char* out = name.data();
    std::memcpy(out, path, directoryLength);
    out += directoryLength;
    std::memcpy(out, SideNamePrefix, PrefixLength);
    out += PrefixLength;
    for (std::size_t i = 0; i < SideNameDigits; ++i, seed >>= 4) *out++ = Hex[seed & 15u];
    *out = '\0';
    return true;
}

bool createSideFile(int directoryFd, const char* path, int access, File& file,
                    std::span<char> name) {
    file.fd = -1;
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        if (!makeSideName(path, attempt, name)) return false;
        noteSideName(directoryFd, name.data());
        const int fd = retryInterrupted([&] {
            return systemCalls().openat(
                directoryFd, name.data(),
                access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        });
        if (fd >= 0) {
            if (markedInUse(directoryFd, name.data(), fd)) {
                file.fd = fd;
                return true;
            }
            systemCalls().close(fd); // a cleaner took it for stale at once: make another
            continue;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool createFileBeside(File& file, const char* path, std::span<char> name) {
    return createSideFile(AT_FDCWD, path, O_RDWR, file, name);
}

bool setFileMode(File& file, std::uint32_t mode) {
    return file.fd >= 0 && systemCalls().fchmod(file.fd, static_cast<mode_t>(mode & 07777)) == 0;
}

bool setFileOwner(File& file, const PathInfo& like) {
    if (file.fd < 0) return false;
    const PathInfo now = inspectFile(file);
    if (now.owner == like.owner && now.group == like.group) return true;
    return systemCalls().fchown(file.fd, static_cast<uid_t>(like.owner),
                                static_cast<gid_t>(like.group)) == 0;
}

bool syncFile(File& file) {
    return file.fd >= 0 && retryInterrupted([&] { return systemCalls().fsync(file.fd); }) == 0;
}

void syncDirectoryOf(const char* path) {
    const SystemCalls& calls = systemCalls();
    char directory[MaxPathLength + 1];
    if (!directoryOf(path, directory)) return;
    const int fd = calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    (void)calls.fsync(fd);
    calls.close(fd);
}

bool renameFile(const char* from, const char* to) {
    return systemCalls().rename(from, to) == 0;
}

PathInfo inspectFile(const File& file) {
    struct stat info {};
    const int statError = file.fd >= 0 && systemCalls().fstat(file.fd, &info) == 0 ? 0 : EBADF;
    PathInfo result = describe(nullptr, statError, info);
    result.writable = false; // not asked of an open file
    return result;
}

bool isSameFile(const PathInfo& info, const FileIdentity& identity) {
    return info.kind == PathKind::Regular && info.identity == identity;
}

bool keepFileBeside(const char* path, std::span<char> kept, File& keptFile) {
    const SystemCalls& calls = systemCalls();
    keptFile.fd = -1;
    // The file is locked as in use before its second name exists, so a run cleaning up stale
    // temporaries never takes the kept link for one, not even in its first instant: the lock
    // belongs to the file, whatever name it is reached by.
    File held;
    held.fd = retryInterrupted(
        [&] { return calls.open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0); });
    const PathInfo original = inspectFile(held);
    if (held.fd < 0 || original.kind != PathKind::Regular ||
        calls.flock(held.fd, LOCK_EX | LOCK_NB) != 0) {
        closeFile(held);
        held.fd = -1;
    }
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        if (!makeSideName(path, attempt, kept)) break;
        noteSideName(AT_FDCWD, kept.data());
        if (calls.link(path, kept.data()) == 0) {
            if (held.fd < 0) { // no lock to be had beforehand: marked now, as well as it can be
                holdKeptLink(kept.data(), keptFile);
                return true;
            }
            // The kept name must hold the very file locked; a file renamed in between is not.
            if (isSameFile(inspectEntry(kept.data()), original.identity)) {
                keptFile = held;
                return true;
            }
            (void)calls.unlink(kept.data());
            break;
        }
        const int error = errno;
        if (error == EEXIST) continue;
        closeFile(held);
        // EPERM, EOPNOTSUPP (no hard links here), EMLINK: a copy keeps the bytes instead. The
        // file at path stays where it is until its replacement is renamed over it.
        if (error != EPERM && error != EOPNOTSUPP && error != EMLINK) return false;
        return copyBeside(path, kept, keptFile);
    }
    closeFile(held);
    return false;
}

RemoveOutcome removeIfSame(const char* path, const PathInfo& expected) {
    const PathInfo now = inspectEntry(path);
    if (now.kind == PathKind::Missing) return RemoveOutcome::Gone;
    if (now.kind == PathKind::Other && !now.pipeOrSocket) return RemoveOutcome::Failed;
    if (now.kind != expected.kind || now.identity != expected.identity) {
        return RemoveOutcome::Changed;
    }
    if (systemCalls().unlink(path) == 0) return RemoveOutcome::Removed;
    return errno == ENOENT ? RemoveOutcome::Gone : RemoveOutcome::Failed;
}

} // namespace vorlak

// Services for replacing files without leaving a half-written one in their place: what stands
// at a path, where its symbolic links lead, unique files beside a path, flushing and renaming.
#pragma once

#include <cstdint>
#include <span>

#include "platform/file.h"
#include "platform/file_identity.h"

namespace vorlak {

enum class PathKind : std::uint8_t {
    Missing, // nothing there, or a link that leads nowhere
    Regular, // a regular file
    Link,    // a symbolic link (inspectEntry only: inspectPath follows it)
    Other,   // a directory, device, socket, FIFO, or something that cannot be examined
};

// What stands at a path, and which file it is: the one answer to both questions.
struct PathInfo {
    PathKind kind = PathKind::Missing;
    std::uint32_t mode = 0;  // permission bits (07777) of what stands there
    std::uint32_t owner = 0; // its user and group
    std::uint32_t group = 0;
    bool writable = false; // this process may write to it
    bool examined = false; // the system described what stands there: identity holds
    int error = 0;         // when not examined: the errno of the look that failed
    // Other: a FIFO or a socket, a name that holds no content.
    bool pipeOrSocket = false;
    FileIdentity identity{};
};

// What stands at path, following symbolic links.
[[nodiscard]] PathInfo inspectPath(const char* path);

// What stands at path itself: a symbolic link there is reported as Link, not followed.
[[nodiscard]] PathInfo inspectEntry(const char* path);

// Writes to target the path where the chain of symbolic links at path ends (path itself when
// it is no link); the end need not exist. False when the chain loops, runs too long or does not
// fit in target.
[[nodiscard]] bool resolveLinks(const char* path, std::span<char> target);

// Creates a new empty file under a unique hidden name in the directory of path, for reading
// and writing, with mode 0666 less the umask; its name goes to name. False when it cannot be
// created or the name does not fit.
[[nodiscard]] bool createFileBeside(File& file, const char* path, std::span<char> name);

// Sets the permission bits of an open file.
[[nodiscard]] bool setFileMode(File& file, std::uint32_t mode);

// Gives an open file the owner and group a file it replaces had, when this process may; false
// when it may not (the file keeps this process's owner and group then).
bool setFileOwner(File& file, const PathInfo& like);

// Pushes the file's data to the disk.
[[nodiscard]] bool syncFile(File& file);

// Flushes the directory that holds path, so renames in it survive a crash; failures are ignored.
void syncDirectoryOf(const char* path);

// Renames from to to, atomically replacing a file that stands at to.
[[nodiscard]] bool renameFile(const char* from, const char* to);

// What the open file is: its identity, kind and mode.
[[nodiscard]] PathInfo inspectFile(const File& file);

// True when info describes a regular file with this identity.
[[nodiscard]] bool isSameFile(const PathInfo& info, const FileIdentity& identity);

// Keeps a second copy of the regular file at path under a unique hidden name beside it, written
// to kept, while path itself stays as it is: a second link to the same file or, where the file
// system has no hard links, a copy of its bytes and mode, flushed to the disk. The copy is left
// open in keptFile and locked (flock), which tells a run cleaning up stale temporaries that it
// is in use; the caller closes it once the copy is renamed back or removed.
[[nodiscard]] bool keepFileBeside(const char* path, std::span<char> kept, File& keptFile);

enum class RemoveOutcome : std::uint8_t {
    Removed, // the file was there and is gone
    Gone,    // nothing stood there any more
    Changed, // another file stands there now; it was left alone
    Failed,  // the file is there and could not be removed
};

// Removes the directory entry path (a link there itself, not what it leads to; a FIFO or a
// socket; never a directory) only when it is still what inspectEntry saw there as expected: the
// same kind, device and inode.
[[nodiscard]] RemoveOutcome removeIfSame(const char* path, const PathInfo& expected);

} // namespace vorlak

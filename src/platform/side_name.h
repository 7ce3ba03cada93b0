// Unique hidden names beside a path, for temporary and kept files (used inside this layer).
#pragma once

#include <cstddef>
#include <span>

#include "platform/file.h"

namespace vorlak {

// Attempts to try before giving up on finding a free name.
constexpr unsigned SideNameAttempts = 64;

// A side name is the prefix and this many lowercase hex digits.
constexpr char SideNamePrefix[] = ".vorlak-";
constexpr std::size_t SideNameDigits = 12;
constexpr std::size_t SideNameLength = sizeof SideNamePrefix - 1 + SideNameDigits;

// Writes "<directory of path>.vorlak-<12 hex digits>" to name; each attempt number gives
// another name. False when it does not fit.
[[nodiscard]] bool makeSideName(const char* path, unsigned attempt, std::span<char> name);

// Creates a new file under a free side name of path, relative to the directory descriptor
// directoryFd (AT_FDCWD for paths as they stand), opened with access (O_WRONLY or O_RDWR) and
// mode 0666 less the umask; the name used is left in name. O_EXCL never opens what stands
// there, a link planted under the name included. The file is locked (flock) while it is open,
// which tells a run cleaning up stale temporaries that it is in use.
[[nodiscard]] bool createSideFile(int directoryFd, const char* path, int access, File& file,
                                  std::span<char> name);

// A placeholder note is a side file that holds this mark and then the name of an entry of the
// same directory: an empty file made there to claim the name while the finished file is put in
// its place. A run that dies in between leaves both; whoever removes the stale note removes
// that name too while it is still an empty regular file.
constexpr char PlaceholderNoteMark[] = "placeholder of ";

// With the directory's lock held exclusively (platform/lock.h): removes the side files in the
// open directory directoryFd, listed through its path, that no process holds locked, with the
// placeholders their notes name.
void removeStaleSideFiles(int directoryFd, const char* directory);

// Where the directory has a lock file (platform/lock.h), appends the last component of name, a
// side name about to be made (relative to directoryFd), to it: a run that cannot list the
// directory finds there what runs that died left. Done before the file is made, so that no
// kill comes between the two; failures are ignored.
void noteSideName(int directoryFd, const char* name);

} // namespace vorlak

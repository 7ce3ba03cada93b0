// A directory held open, so that files are made inside it and nowhere else: every name is one
// component taken relative to it, and a symbolic link under a name is never followed.
#pragma once

#include <cstdint>
#include <span>

#include "platform/file.h"
#include "platform/system_outcome.h"

namespace vorlak {

struct Directory {
    int fd = -1;
};

// Opens path as a directory. With create, a missing directory is made first, missing parents
// included (mode 0777 less the umask). Fails, with the errno of the open that failed, when
// there is no directory there afterwards. The
// directory is locked shared while it is open (see platform/lock.h), waiting for an update in
// it to end, so that no update takes this run's temporaries there for stale ones.
SystemOutcome openDirectory(Directory& directory, const char* path, bool create);

// Closes the directory if it is open.
void closeDirectory(Directory& directory);

// True when anything stands under name in the directory: a file, a directory, a link.
[[nodiscard]] bool existsInDirectory(const Directory& directory, const char* name);

// Creates a new empty file under a unique hidden name in the directory, open for writing, with
// mode 0666 less the umask; its name goes to name. False when it cannot be created.
[[nodiscard]] bool createTemporaryIn(const Directory& directory, File& file, std::span<char> name);

enum class PlaceResult : std::uint8_t {
    Placed, // the file now stands under its final name
    Exists, // without replace: something already stood there, and still does
    Failed, // the rename failed; the file is still under its temporary name
};

// Gives the file under temporaryName the name finalName in the same directory. With replace a
// file standing there is replaced at once (a link there is replaced itself, not followed);
// without, the rename happens only when nothing stands there, checked and done in one step
// where the file system can (an exclusive rename or a second link); elsewhere the name is
// claimed first by creating an empty file there exclusively, and the file renamed over it.
[[nodiscard]] PlaceResult placeFile(const Directory& directory, const char* temporaryName,
                                    const char* finalName, bool replace);

// Removes the file under name in the directory; false when it could not be removed.
bool removeFromDirectory(const Directory& directory, const char* name);

} // namespace vorlak

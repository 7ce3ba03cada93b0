#include "platform/directory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorlak {

PlaceResult placeFile(const Directory& directory, const char* temporaryName, const char* finalName,
                      bool replace) {
    if (replace) {
        return ::renameat(directory.fd, temporaryName, directory.fd, finalName) == 0
                   ? PlaceResult::Placed
                   : PlaceResult::Failed;
    }
    if (::renameat2(directory.fd, temporaryName, directory.fd, finalName, RENAME_NOREPLACE) == 0) {
        return PlaceResult::Placed;
    }
    if (errno == EEXIST) return PlaceResult::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return PlaceResult::Failed;
    // A file system without that rename: a second link fails just as surely when the name is
    // taken; the temporary name is dropped once the file stands under its own.
    if (::linkat(directory.fd, temporaryName, directory.fd, finalName, 0) != 0) {
        return errno == EEXIST ? PlaceResult::Exists : PlaceResult::Failed;
    }
    ::unlinkat(directory.fd, temporaryName, 0);
    return PlaceResult::Placed;
}

} // namespace vorlak

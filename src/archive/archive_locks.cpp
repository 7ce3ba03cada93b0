/*
 * Gathers the paths whose directories need locking and passes them to lockDirectoriesOf in a
 * single call: the image alone, or the settled name together with its ten volume names.
 */
#include "archive/archive_locks.h"

#include <array>
#include <cstring>

#include "archive/archive_image.h"
#include "archive/archive_name.h"

namespace vorlak {

bool lockArchiveDirectories(DirectoryLocks& locks, const char* image, const char* typed,
                            LockMode mode) {
    if (image != nullptr) return lockDirectoriesOf(locks, &image, 1, mode);
    std::array<PathBuffer, 1 + MaxVolumes> names;
    std::array<const char*, 1 + MaxVolumes> paths{};
    std::size_t length = 0;
    // A name too long to settle cannot be loaded either; its directory is locked all the same.
    if (!settledArchiveName(typed, names[0], length))
        return lockDirectoriesOf(locks, &typed, 1, mode);
    paths[0] = names[0].data();
    for (unsigned k = 0; k < MaxVolumes; ++k) {
        PathBuffer& name = names[1 + k];
        std::memcpy(name.data(), names[0].data(), length);
        // length excludes the terminator: "GAME.$V" has 7, so the digit goes to index 7 and the
        // zero to 8. settledArchiveName has made sure both fit.
        name[length] = static_cast<char>('0' + k);
        name[length + 1] = '\0';
        paths[1 + k] = name.data();
    }
    return lockDirectoriesOf(locks, paths.data(), paths.size(), mode);
}

} // namespace vorlak

#include "platform/file.h"

#include <cerrno>
#include <sys/stat.h>

namespace vorlak {

bool pathExists(const char* path) {
    struct stat info;
    if (::lstat(path, &info) == 0) return true;
    // Only these say that nothing stands there. Any other failure (an I/O error, no permission
    // to look, no memory) says nothing about the path, and taking it for a free name would let
    // a new archive replace one that is there.
    return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

} // namespace vorlak

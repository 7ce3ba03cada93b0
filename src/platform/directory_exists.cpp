/*
 * Looks a name up relative to the open directory without following links, so a dangling link
 * counts as present.
 */
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vorlak {

bool existsInDirectory(const Directory& directory, const char* name) {
    struct stat info;
    return ::fstatat(directory.fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace vorlak

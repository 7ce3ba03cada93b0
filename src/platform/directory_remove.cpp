/*
 * Unlinks one name relative to the open directory; with flags of 0 a directory under that name is
 * not removed.
 */
#include "platform/directory.h"

#include <unistd.h>

namespace vorlak {

bool removeFromDirectory(const Directory& directory, const char* name) {
    return ::unlinkat(directory.fd, name, 0) == 0;
}

} // namespace vorlak

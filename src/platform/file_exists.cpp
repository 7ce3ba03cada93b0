#include "platform/file.h"

#include <sys/stat.h>

namespace vorlak {

bool pathExists(const char* path) {
    struct stat info;
    return ::lstat(path, &info) == 0;
}

} // namespace vorlak

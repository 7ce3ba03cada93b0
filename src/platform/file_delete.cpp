/*
 * Unlinks the name itself: a symbolic link goes, its target stays.
 */
#include "platform/file.h"

#include <unistd.h>

namespace vorlak {

bool deleteFile(const char* path) { return ::unlink(path) == 0; }

} // namespace vorlak

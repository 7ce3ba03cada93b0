/*
 * Renames in one step, which needs both names on one file system.
 */
#include "platform/file_replace.h"

#include <cstdio>

namespace vorlak {

bool renameFile(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

} // namespace vorlak

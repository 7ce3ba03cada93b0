/*
 * Stores the typed archive name with its zero, once the longest suffix is known to fit too.
 */
#include "archive/archive_state.h"

#include <cstring>

namespace vorlak {

bool setArchiveName(ArchiveState& archive, const char* typed) {
    std::size_t length = std::strlen(typed);
    if (length + ArchiveNameSuffixRoom > MaxPathLength) return false;
    std::memcpy(archive.name.data(), typed, length + 1);
    archive.nameLength = length;
    return true;
}

} // namespace vorlak

/*
 * Tests a name's last three characters, then the three before its final one, checking the length
 * first so that no read starts before the name.
 */
#include "intake/volume_name.h"

#include <cstring>

namespace vorlak {

namespace {

bool isVolumeExtension(const char* three) {
    return three[0] == '.' && three[1] == '$' && (three[2] == 'V' || three[2] == 'v');
}

} // namespace

bool isArchiveVolumeName(const char* name) {
    const std::size_t length = std::strlen(name);
    return (length >= 3 && isVolumeExtension(name + length - 3)) ||
           (length >= 4 && isVolumeExtension(name + length - 4));
}

} // namespace vorlak

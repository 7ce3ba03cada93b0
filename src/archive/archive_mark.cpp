/*
 * Tests type and start first, then the name where the volume's position demands it.
 */
#include "archive/archive_mark.h"

#include <algorithm>

#include "format/byte_order.h"

namespace vorlak {

bool hasArchiveMark(const HobetaHeader& header, unsigned volumeIndex) {
    if (header[HobetaField::Type] != VolumeType ||
        readLe16(header.data() + HobetaField::Start) != VolumeStart) {
        return false;
    }
    HobetaName name{};
    std::copy_n(header.begin() + HobetaField::Name, HobetaNameSize, name.begin());
    // Volume 0 passes under any name, which is the archive's own.
    return volumeIndex == 0 || isFollowerName(name);
}

} // namespace vorlak

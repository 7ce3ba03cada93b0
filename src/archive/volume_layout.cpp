/*
 * Cuts the image in one pass, pairing a newly built header with a view of the image's own bytes,
 * so the volumes hold good only while that storage stays in place.
 */
#include "archive/volume_layout.h"

#include <algorithm>

#include "format/assert.h"

namespace vorlak {

std::size_t layoutVolumes(const ArchiveState& archive, VolumeList& volumes) {
    const std::uint32_t size = archive.image.appendPosition;
    VORLAK_ASSERT(size > 0);
    std::size_t count = 0;
    // A size of exactly 65280 gives one full volume, with no empty one after it.
    for (std::uint32_t offset = 0; offset < size; offset += VolumeCapacity) {
        const std::uint32_t n = std::min(size - offset, VolumeCapacity);
        // Rounded up: 257 bytes take 2 sectors, and a full volume takes 255, which still fits the
        // byte.
        const auto sectors = static_cast<std::uint8_t>((n + SectorSize - 1) / SectorSize);
        HobetaFields fields;
        fields.name = offset == 0 ? archive.internalName : followerName();
        fields.type = VolumeType;
        fields.start = VolumeStart;
        fields.length = static_cast<std::uint16_t>(n);
        fields.sectors = sectors;
        MemoryVolume& volume = volumes[count];
        volume.header = makeHobetaHeader(fields);
        // The last sector is filled with the image bytes behind the content.
        volume.data = {archive.image.bytes.data() + offset, std::size_t{sectors} * SectorSize};
        ++count;
    }
    return count;
}

} // namespace vorlak

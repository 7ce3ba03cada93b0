#include "archive/volume_layout.h"

#include <algorithm>

#include "format/assert.h"
#include "format/byte_order.h"

namespace vorlak {

std::size_t layoutVolumes(const ArchiveState& archive, VolumeList& volumes) {
    const std::uint32_t size = archive.image.appendPosition;
    VORLAK_ASSERT(size > 0);
    std::size_t count = 0;
    for (std::uint32_t offset = 0; offset < size; offset += VolumeCapacity) {
        const std::uint32_t n = std::min(size - offset, VolumeCapacity);
        const auto sectors = static_cast<std::uint8_t>((n + SectorSize - 1) / SectorSize);
        MemoryVolume& volume = volumes[count];
        volume.header.fill(0);
        if (offset == 0) {
            std::copy(archive.internalName.begin(), archive.internalName.end(),
                      volume.header.begin() + HobetaField::Name);
        } else {
            std::fill_n(volume.header.begin() + HobetaField::Name, HobetaNameSize, '*');
        }
        volume.header[HobetaField::Type] = 'V';
        volume.header[HobetaField::Start] = 'R';
        volume.header[HobetaField::Start + 1] = 'K';
        writeLe16(volume.header.data() + HobetaField::Length, static_cast<std::uint16_t>(n));
        volume.header[HobetaField::Sectors] = sectors;
        (void)sealHobetaHeader(volume.header.data());
        // The last sector is filled with the image bytes behind the content.
        volume.data = {archive.image.bytes.data() + offset, std::size_t{sectors} * SectorSize};
        ++count;
    }
    return count;
}

} // namespace vorlak

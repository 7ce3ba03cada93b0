/*
 * Recognises a Hobeta header and decides how many data bytes to take by weighing its length, its
 * sector count and the real file size.
 */
#include "intake/hobeta_input.h"

#include <algorithm>
#include <array>

#include "archive/hobeta_header.h"
#include "format/byte_order.h"

namespace vorlak {

bool isHobetaHeader(const std::uint8_t* header, std::uint64_t fileSize) {
    if (fileSize < HobetaHeaderSize + 1) return false;
    // Sealing gets a writable copy, so the caller's header stays as read.
    HobetaHeader copy;
    std::copy_n(header, HobetaHeaderSize, copy.begin());
    return sealHobetaHeader(copy.data()) == StoredChecksum::Right &&
           header[HobetaField::SizeLow] == 0;
}

HobetaPlan planHobetaIntake(const std::uint8_t* header, std::uint64_t fileSize) {
    const std::uint32_t dataLength = header[HobetaField::Type] == 'B'
                                         ? readLe16(header + HobetaField::Start) + 4u
                                         : readLe16(header + HobetaField::Length);
    const std::uint32_t sectors = header[HobetaField::Sectors];
    const std::uint64_t expectedSize = SectorSize * sectors + HobetaHeaderSize;
    // Rounds up: 300 bytes need (300 + 255) / 256 = 2 sectors. If the header says 3, the length is
    // set aside and whole sectors are taken.
    const std::uint32_t sectorsNeeded = (dataLength + 255) / 256;
    const bool sectorsAgree = sectorsNeeded == sectors;
    const std::uint32_t taken =
        sectorsAgree ? dataLength : static_cast<std::uint32_t>(SectorSize * sectors);

    if (fileSize == expectedSize) return {HobetaVerdict::Exact, taken};
    if (fileSize > expectedSize) return {HobetaVerdict::ExtraJunk, taken};
    // For 300 bytes in 2 sectors, a 400-byte file passes, since 400 >= 317; a 310-byte one is
    // Corrupted.
    if (sectorsAgree && fileSize >= dataLength + HobetaHeaderSize)
        return {HobetaVerdict::NotEnoughJunk, dataLength};
    return {HobetaVerdict::Corrupted, 0};
}

} // namespace vorlak

/*
 * Builds and seals Hobeta headers and forms the matching file names. The fields go in first and
 * the seal last, because the checksum covers bytes 0 to 14 and a later change would invalidate it.
 */
#include "archive/hobeta_header.h"

#include <algorithm>

#include "format/byte_order.h"

namespace vorlak {

// With fifteen bytes of 255 the result is 3825 x 257 + 105 = 983130, which wraps to 90.
std::uint16_t hobetaChecksum(const std::uint8_t* header) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < HobetaField::Checksum; ++i) sum += header[i];
    // The sum (at most 3825) is taken whole; only the final value wraps to 16 bits.
    return static_cast<std::uint16_t>(sum * 257u + 105u);
}

StoredChecksum sealHobetaHeader(std::uint8_t* header) {
    std::uint16_t computed = hobetaChecksum(header);
    // Must be read before the write below, or every header would seem right.
    std::uint16_t stored = readLe16(header + HobetaField::Checksum);
    writeLe16(header + HobetaField::Checksum, computed);
    return stored == computed ? StoredChecksum::Right : StoredChecksum::Wrong;
}

HobetaHeader makeHobetaHeader(const HobetaFields& fields) {
    HobetaHeader header{};
    std::copy(fields.name.begin(), fields.name.end(), header.begin() + HobetaField::Name);
    header[HobetaField::Type] = fields.type;
    writeLe16(header.data() + HobetaField::Start, fields.start);
    writeLe16(header.data() + HobetaField::Length, fields.length);
    // openNextVolume reads this byte and the next as one little-endian word, sectors x 256, and
    // compares it with the data size.
    header[HobetaField::SizeLow] = 0;
    header[HobetaField::Sectors] = fields.sectors;
    (void)sealHobetaHeader(header.data());
    return header;
}

std::size_t writeHobetaFileName(const HobetaFields& fields, char (*shown)(std::uint8_t),
                                char* out) {
    // A name of eight spaces shrinks to nothing, leaving ".$" and the type.
    std::size_t length = HobetaNameSize;
    while (length > 0 && fields.name[length - 1] == ' ') --length;
    for (std::size_t i = 0; i < length; ++i) out[i] = shown(fields.name[i]);
    out[length++] = '.';
    out[length++] = '$';
    out[length++] = shown(fields.type);
    return length;
}

} // namespace vorlak

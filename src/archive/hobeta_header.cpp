#include "archive/hobeta_header.h"

#include "format/byte_order.h"

namespace vorlak {

std::uint16_t hobetaChecksum(const std::uint8_t* header) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < HobetaField::Checksum; ++i) sum += header[i];
    // The sum (at most 3825) is taken whole; only the final value wraps to 16 bits.
    return static_cast<std::uint16_t>(sum * 257u + 105u);
}

StoredChecksum sealHobetaHeader(std::uint8_t* header) {
    std::uint16_t computed = hobetaChecksum(header);
    std::uint16_t stored = readLe16(header + HobetaField::Checksum);
    writeLe16(header + HobetaField::Checksum, computed);
    return stored == computed ? StoredChecksum::Right : StoredChecksum::Wrong;
}

} // namespace vorlak

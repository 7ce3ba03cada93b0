// The Hobeta header of an extracted file.
#pragma once

#include "archive/hobeta_header.h"
#include "entry_fields.h"

namespace vorlak {

// Name, type, start, length and sectors as the entry has them, the size word equal to the data
// that follow (sectors x 256), and the checksum.
[[nodiscard]] HobetaHeader makeHobetaHeader(const EntryFields& fields);

// The bytes of data after the header: the entry's whole sectors.
[[nodiscard]] constexpr std::uint32_t hobetaDataSize(const EntryFields& fields) {
    return std::uint32_t{fields.sectors} * std::uint32_t{SectorSize};
}

} // namespace vorlak

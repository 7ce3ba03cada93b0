// The size of an extracted Hobeta file's data (its header is makeHobetaHeader's).
#pragma once

#include "archive/entry_fields.h"
#include "archive/hobeta_header.h"

namespace vorlak {

// The bytes of data after the header: the entry's whole sectors.
[[nodiscard]] constexpr std::uint32_t hobetaDataSize(const EntryFields& fields) {
    return std::uint32_t{fields.sectors} * std::uint32_t{SectorSize};
}

} // namespace vorlak

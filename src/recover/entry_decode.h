// Rebuilding an entry's data and checking it against the entry's CRC.
#pragma once

#include <cstdint>

#include "archive/entry_fields.h"

namespace vorlak {

enum class [[nodiscard]] EntryCheck : std::uint8_t{
    Ok,            // the data were rebuilt and their CRC is the stored one
    BadCrc,        // rebuilt, but the CRC differs
    StreamEnds,    // the packed stream ran out before the data were complete
    StreamOverrun, // a match of the stream runs past the end of the data
    BadFlags,      // the flags byte selects no mode
    BadMethod,     // neither stored nor imploded
    SizeMismatch,  // a stored entry's packed size is none of the sizes its fields allow
};

struct DecodedEntry {
    EntryCheck check = EntryCheck::Ok;
    std::uint32_t size = 0; // the unpacked size tried (the one confirmed when check is Ok)
    std::uint32_t crc = 0;  // the CRC of the rebuilt data, when they were rebuilt
};

// Rebuilds the entry whose packed data are at data into out, which has room for MaxEntrySize
// bytes, trying each size the fields allow and taking the first one the CRC confirms. When
// none does, the result describes the first size tried.
DecodedEntry decodeEntry(const EntryFields& fields, const std::uint8_t* data, std::uint8_t* out);

} // namespace vorlak

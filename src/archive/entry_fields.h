// An archive entry's header as named fields, and the unpacked sizes its TR-DOS fields allow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/entry_header.h"
#include "archive/hobeta_header.h"

namespace vorlak {

// The entry's TR-DOS file fields and its packed data's.
struct EntryFields : HobetaFields {
    std::uint16_t packedSize = 0;
    std::uint32_t crc = 0;
    std::uint8_t method = 0;
    std::uint8_t flags = 0;
};

[[nodiscard]] EntryFields readEntryFields(const std::uint8_t* header);

// The size an entry of data length dataLength has in sectors sectors: dataLength when that
// needs exactly so many sectors, otherwise the whole sector area.
[[nodiscard]] std::uint32_t sizeInSectors(std::uint32_t dataLength, std::uint8_t sectors);

// The sizes the unpacked data may have, the likelier first. A BASIC file (type 'B') holds
// start + 4 bytes; every other entry holds length bytes. A plain file whose extension was B
// also has type 'B' but holds length bytes: that is the second size, when it differs.
struct SizeCandidates {
    std::array<std::uint32_t, 2> sizes{};
    std::size_t count = 0;
};
[[nodiscard]] SizeCandidates unpackedSizes(const EntryFields& fields);

} // namespace vorlak

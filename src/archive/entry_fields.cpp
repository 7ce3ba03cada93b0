/*
 * Decodes an entry's header bytes into fields and derives from them the sizes its unpacked data
 * may have. unpackedSizes passes each possible data length through sizeInSectors, which weighs it
 * against the stored sector count.
 */
#include "archive/entry_fields.h"

#include <algorithm>

#include "format/byte_order.h"

namespace vorlak {

EntryFields readEntryFields(const std::uint8_t* header) {
    EntryFields fields;
    std::copy_n(header + EntryField::Name, HobetaNameSize, fields.name.begin());
    fields.type = header[EntryField::Type];
    fields.start = readLe16(header + EntryField::Start);
    fields.length = readLe16(header + EntryField::Length);
    fields.sectors = header[EntryField::Sectors];
    fields.packedSize = readLe16(header + EntryField::PackedSize);
    fields.crc = readLe32(header + EntryField::Crc);
    fields.method = header[EntryField::Method];
    fields.flags = header[EntryField::Flags];
    return fields;
}

std::uint32_t sizeInSectors(std::uint32_t dataLength, std::uint8_t sectors) {
    constexpr std::uint32_t Sector = SectorSize;
    const std::uint32_t needed = (dataLength + Sector - 1) / Sector;
    // With 256-byte sectors, length 300 needs 2: stored as 2 it stays 300, stored as 3 it becomes
    // 768.
    return needed == sectors ? dataLength : std::uint32_t{sectors} * Sector;
}

SizeCandidates unpackedSizes(const EntryFields& fields) {
    constexpr std::uint8_t Basic = 'B';
    constexpr std::uint32_t BasicTrailer = 4; // 0x80, 0xAA and the autostart line
    SizeCandidates candidates;
    if (fields.type != Basic) {
        candidates.sizes[candidates.count++] = sizeInSectors(fields.length, fields.sectors);
        return candidates;
    }
    // The sum is 32 bits wide, so start 65535 gives 65539 instead of wrapping; that exceeds what a
    // sector byte can count, and the sector area is used.
    candidates.sizes[candidates.count++] =
        sizeInSectors(std::uint32_t{fields.start} + BasicTrailer, fields.sectors);
    const std::uint32_t plain = sizeInSectors(fields.length, fields.sectors);
    // When neither length fits the sector count, both yield the same area and one candidate
    // remains.
    if (plain != candidates.sizes[0]) candidates.sizes[candidates.count++] = plain;
    return candidates;
}

} // namespace vorlak

// The layout of TR-DOS disk images: an 80-track .trd (a sector dump of the disk) and an .scl
// (a file list). Shared by the code that reads images and the code that builds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/hobeta_header.h"

namespace vorlak {

constexpr std::size_t DiskMaxFiles = 128; // catalogue entries
constexpr std::uint32_t DiskSectorsPerTrack = 16;
constexpr std::uint32_t DiskTracks = 160; // 80 cylinders, two sides
constexpr std::uint32_t TrdImageSize = DiskTracks * DiskSectorsPerTrack * SectorSize;
constexpr std::uint32_t DiskDataSectors =
    (DiskTracks - 1) * DiskSectorsPerTrack; // track 0 holds the catalogue
static_assert(TrdImageSize == 655360 && DiskDataSectors == 2544);

// A catalogue entry opens with the fields a Hobeta header opens with, up to the length; the
// sector count follows at once (a Hobeta header has the size's low byte there).
namespace CatalogueField {
constexpr std::size_t Name = HobetaField::Name; // 8 bytes, space-padded
constexpr std::size_t Type = HobetaField::Type;
constexpr std::size_t Start = HobetaField::Start;   // 16 bits
constexpr std::size_t Length = HobetaField::Length; // 16 bits
constexpr std::size_t Sectors = 13;
} // namespace CatalogueField

// .trd: the catalogue fills track 0, sectors 0..7, with 16-byte entries: the catalogue fields,
// then the first sector and first track. A first name byte 0 ends it.
constexpr std::size_t TrdEntrySize = 16;
namespace TrdEntryField {
constexpr std::size_t FirstSector = 14;
constexpr std::size_t FirstTrack = 15;
} // namespace TrdEntryField
constexpr std::uint8_t TrdEndOfCatalogue = 0x00; // first name byte
constexpr std::uint8_t TrdDeletedFile = 0x01;    // first name byte

// .trd system sector: track 0, sector 8.
namespace TrdSystemField {
constexpr std::size_t Offset = 8 * SectorSize;
constexpr std::size_t FirstFreeSector = 0xE1;
constexpr std::size_t FirstFreeTrack = 0xE2;
constexpr std::size_t DiskType = 0xE3;
constexpr std::size_t FileCount = 0xE4;   // deleted files included
constexpr std::size_t FreeSectors = 0xE5; // 16 bits
constexpr std::size_t TrdosId = 0xE7;
constexpr std::size_t Password = 0xEA; // 9 bytes
constexpr std::size_t DeletedFiles = 0xF4;
constexpr std::size_t Label = 0xF5; // 8 bytes
} // namespace TrdSystemField
constexpr std::size_t TrdSystemEnd = TrdSystemField::Offset + SectorSize;
constexpr std::uint8_t TrdosIdByte = 0x10;

// Disk types of the system sector and the tracks (sides counted) each has.
constexpr std::uint8_t DiskType80Tracks2Sides = 0x16;
constexpr std::uint8_t DiskType40Tracks2Sides = 0x17;
constexpr std::uint8_t DiskType80Tracks1Side = 0x18;
constexpr std::uint8_t DiskType40Tracks1Side = 0x19;

// .scl: "SINCLAIR", a count byte, the catalogue entries without their position (14 bytes
// each), each file's sectors in catalogue order, then the 32-bit sum of every byte before it.
constexpr std::size_t SclSignatureSize = 8;
constexpr std::uint8_t SclSignature[SclSignatureSize] = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
constexpr std::size_t SclEntrySize = CatalogueField::Sectors + 1; // no position
constexpr std::size_t SclChecksumSize = 4;

// Where the sectors of an .scl of files files begin, right after its catalogue.
[[nodiscard]] constexpr std::size_t sclDataStart(std::size_t files) {
    return SclSignatureSize + 1 + files * SclEntrySize;
}

constexpr std::size_t SclMaxSize =
    sclDataStart(DiskMaxFiles) + std::size_t{DiskDataSectors} * SectorSize + SclChecksumSize;

// The .scl sum: every byte of the first n added up.
[[nodiscard]] constexpr std::uint32_t sclSum(const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}

} // namespace vorlak

#include "disk_image.h"

#include <algorithm>
#include <cstring>

#include "format/byte_order.h"

namespace vorlak {

namespace {

constexpr std::uint8_t SclSignature[SclSignatureSize] = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};

constexpr std::size_t CatalogueEntrySize = 16;

// Fields of the system sector: track 0, sector 8.
namespace SystemField {
constexpr std::size_t Offset = 8 * SectorSize;
constexpr std::size_t FirstFreeSector = 0xE1;
constexpr std::size_t FirstFreeTrack = 0xE2;
constexpr std::size_t DiskType = 0xE3;
constexpr std::size_t FileCount = 0xE4;
constexpr std::size_t FreeSectors = 0xE5; // 16 bits
constexpr std::size_t TrdosId = 0xE7;
constexpr std::size_t Password = 0xEA; // 9 bytes
constexpr std::size_t DeletedFiles = 0xF4;
constexpr std::size_t Label = 0xF5; // 8 bytes
} // namespace SystemField

constexpr std::uint8_t DiskType80Tracks2Sides = 0x16;
constexpr std::uint8_t TrdosIdByte = 0x10;
constexpr std::size_t PasswordSize = 9;

void writeFields(std::uint8_t* entry, const EntryFields& fields) {
    std::copy(fields.name.begin(), fields.name.end(), entry);
    entry[8] = fields.type;
    writeLe16(entry + 9, fields.start);
    writeLe16(entry + 11, fields.length);
    entry[13] = fields.sectors;
}

std::size_t sclDataStart(std::size_t files) {
    return SclSignatureSize + 1 + files * SclEntrySize;
}

} // namespace

DiskFit checkDiskFit(std::size_t files, std::uint64_t sectors) {
    if (files > DiskMaxFiles) return DiskFit::TooManyFiles;
    if (sectors > DiskDataSectors) return DiskFit::TooManySectors;
    return DiskFit::Fits;
}

void beginDiskImage(DiskImage& image, ImageKind kind, std::size_t fileCount,
                    const std::array<std::uint8_t, HobetaNameSize>& label) {
    image.kind = kind;
    image.fileCount = 0;
    image.plannedFiles = fileCount;
    image.usedSectors = 0;
    if (kind == ImageKind::Trd) {
        image.trd.fill(0);
        std::uint8_t* system = image.trd.data() + SystemField::Offset;
        system[SystemField::DiskType] = DiskType80Tracks2Sides;
        system[SystemField::TrdosId] = TrdosIdByte;
        std::memset(system + SystemField::Password, ' ', PasswordSize);
        std::copy(label.begin(), label.end(), system + SystemField::Label);
    } else {
        std::memcpy(image.scl.data(), SclSignature, SclSignatureSize);
        image.scl[SclSignatureSize] = static_cast<std::uint8_t>(fileCount);
    }
}

std::span<std::uint8_t> addDiskFile(DiskImage& image, const EntryFields& fields) {
    const std::size_t bytes = std::size_t{fields.sectors} * SectorSize;
    // Files follow each other from track 1, sector 0 on.
    const std::uint32_t position = DiskSectorsPerTrack + image.usedSectors;
    std::uint8_t* area;
    if (image.kind == ImageKind::Trd) {
        std::uint8_t* entry = image.trd.data() + image.fileCount * CatalogueEntrySize;
        writeFields(entry, fields);
        entry[14] = static_cast<std::uint8_t>(position % DiskSectorsPerTrack);
        entry[15] = static_cast<std::uint8_t>(position / DiskSectorsPerTrack);
        area = image.trd.data() + std::size_t{position} * SectorSize;
    } else {
        // The header of file i stands where the data would start for i files.
        writeFields(image.scl.data() + sclDataStart(image.fileCount), fields);
        area = image.scl.data() + sclDataStart(image.plannedFiles) +
               std::size_t{image.usedSectors} * SectorSize;
    }
    ++image.fileCount;
    image.usedSectors += fields.sectors;
    std::memset(area, 0, bytes);
    return {area, bytes};
}

std::span<const std::uint8_t> finishDiskImage(DiskImage& image) {
    if (image.kind == ImageKind::Trd) {
        const std::uint32_t next = DiskSectorsPerTrack + image.usedSectors;
        std::uint8_t* system = image.trd.data() + SystemField::Offset;
        system[SystemField::FirstFreeSector] =
            static_cast<std::uint8_t>(next % DiskSectorsPerTrack);
        system[SystemField::FirstFreeTrack] = static_cast<std::uint8_t>(next / DiskSectorsPerTrack);
        system[SystemField::FileCount] = static_cast<std::uint8_t>(image.fileCount);
        writeLe16(system + SystemField::FreeSectors,
                  static_cast<std::uint16_t>(DiskDataSectors - image.usedSectors));
        system[SystemField::DeletedFiles] = 0;
        image.size = TrdImageSize;
        return {image.trd.data(), image.size};
    }
    const std::size_t end =
        sclDataStart(image.plannedFiles) + std::size_t{image.usedSectors} * SectorSize;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += image.scl[i];
    writeLe32(image.scl.data() + end, sum);
    image.size = end + SclChecksumSize;
    return {image.scl.data(), image.size};
}

} // namespace vorlak

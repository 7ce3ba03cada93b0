/*
 * Builds a disk image in place in three steps. beginDiskImage lays down an empty image and resets
 * the counters, addDiskFile writes one catalogue entry and hands out that file's data area, and
 * finishDiskImage writes the values that depend on the totals. fileCount and usedSectors carry the
 * position from call to call, so entries and data stand in the order of the calls. addDiskFile
 * does not check for room; checkDiskFit has to be asked first.
 */
#include "disk_image.h"

#include <algorithm>
#include <cstring>

#include "format/byte_order.h"

namespace vorlak {

namespace {

// The layout's names, from the shared description of disk images.
constexpr std::size_t CatalogueEntrySize = TrdEntrySize;
namespace SystemField = TrdSystemField;

// Writes the 14 bytes that both formats share: name at 0, type at 8, start at 9, length at 11,
// sectors at 13.
void writeFields(std::uint8_t* entry, const EntryFields& fields) {
    std::copy(fields.name.begin(), fields.name.end(), entry);
    entry[8] = fields.type;
    writeLe16(entry + 9, fields.start);
    writeLe16(entry + 11, fields.length);
    entry[13] = fields.sectors;
}

} // namespace

DiskFit checkDiskFit(std::size_t files, std::uint64_t sectors) {
    // The file count is tested first, so files that break both limits are reported as too many
    // files. Both limits are inclusive.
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
    makeEmptyImage(kind == ImageKind::Trd ? ImageFormat::Trd : ImageFormat::Scl, label, image.disk);
    // The .scl count byte is written up front from the announced number and is not corrected
    // later.
    if (kind == ImageKind::Scl)
        image.disk.bytes[SclSignatureSize] = static_cast<std::uint8_t>(fileCount);
}

std::span<std::uint8_t> addDiskFile(DiskImage& image, const EntryFields& fields) {
    std::uint8_t* const base = image.disk.bytes.data();
    const std::size_t bytes = std::size_t{fields.sectors} * SectorSize;
    // Files follow each other from track 1, sector 0 on.
    const std::uint32_t position = DiskSectorsPerTrack + image.usedSectors;
    std::uint8_t* area;
    if (image.kind == ImageKind::Trd) {
        std::uint8_t* entry = base + image.fileCount * CatalogueEntrySize;
        writeFields(entry, fields);
        // With 16 sectors per track and 20 sectors used, position is 36, which is track 2, sector
        // 4.
        entry[14] = static_cast<std::uint8_t>(position % DiskSectorsPerTrack);
        entry[15] = static_cast<std::uint8_t>(position / DiskSectorsPerTrack);
        area = base + std::size_t{position} * SectorSize;
    } else {
        // The header of file i stands where the data would start for i files.
        writeFields(base + sclDataStart(image.fileCount), fields);
        // Data start behind the headers of all announced files, so later headers never run into
        // data already written.
        area =
            base + sclDataStart(image.plannedFiles) + std::size_t{image.usedSectors} * SectorSize;
    }
    ++image.fileCount;
    image.usedSectors += fields.sectors;
    // The caller may fill less than the whole area; the rest of the last sector then holds zeros.
    std::memset(area, 0, bytes);
    return {area, bytes};
}

std::span<const std::uint8_t> finishDiskImage(DiskImage& image) {
    std::uint8_t* const base = image.disk.bytes.data();
    if (image.kind == ImageKind::Trd) {
        const std::uint32_t next = DiskSectorsPerTrack + image.usedSectors;
        std::uint8_t* system = base + SystemField::Offset;
        system[SystemField::FirstFreeSector] =
            static_cast<std::uint8_t>(next % DiskSectorsPerTrack);
        system[SystemField::FirstFreeTrack] = static_cast<std::uint8_t>(next / DiskSectorsPerTrack);
        system[SystemField::FileCount] = static_cast<std::uint8_t>(image.fileCount);
        writeLe16(system + SystemField::FreeSectors,
                  static_cast<std::uint16_t>(DiskDataSectors - image.usedSectors));
        system[SystemField::DeletedFiles] = 0;
        image.size = TrdImageSize;
        return {base, image.size};
    }
    const std::size_t end =
        sclDataStart(image.plannedFiles) + std::size_t{image.usedSectors} * SectorSize;
    // The sum covers every byte before it, so all data areas must be filled by now.
    writeLe32(base + end, sclSum(base, end));
    image.size = end + SclChecksumSize;
    return {base, image.size};
}

} // namespace vorlak

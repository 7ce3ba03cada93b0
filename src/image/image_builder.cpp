/*
 * Builds a disk image in memory, one file at a time. beginDiskImage sets up an empty image,
 * addDiskFile writes a catalogue entry and hands back the file's data area for the caller to fill,
 * and finishDiskImage closes the catalogue. They share the running file and sector counts, which
 * place the next file.
 */
#include "image/image_builder.h"

#include <cstring>

#include "image/catalogue_write.h"
#include "image/image_update.h"

namespace vorlak {

namespace {

// Files follow each other from track 1, sector 0 on.
constexpr std::uint32_t FirstDataSector = DiskSectorsPerTrack;
constexpr std::uint32_t TrdDiskSectors = TrdImageSize / SectorSize;

} // namespace

DiskFit checkDiskFit(std::size_t files, std::uint64_t sectors) {
    if (files > DiskMaxFiles) return DiskFit::TooManyFiles;
    if (sectors > DiskDataSectors) return DiskFit::TooManySectors;
    return DiskFit::Fits;
}

void beginDiskImage(DiskImage& image, ImageFormat format, std::size_t fileCount,
                    const std::array<std::uint8_t, HobetaNameSize>& label) {
    image.format = format;
    image.fileCount = 0;
    image.plannedFiles = fileCount;
    image.usedSectors = 0;
    makeEmptyImage(format, label, image.disk);
    // Not updated later, so exactly fileCount files must be added.
    if (format == ImageFormat::Scl)
        image.disk.bytes[SclSignatureSize] = static_cast<std::uint8_t>(fileCount);
}

// Checks no limits: the files and sectors must already be known to fit, as checkDiskFit tells.
std::span<std::uint8_t> addDiskFile(DiskImage& image, const HobetaFields& fields) {
    std::uint8_t* const base = image.disk.bytes.data();
    const std::size_t bytes = std::size_t{fields.sectors} * SectorSize;
    std::uint8_t* area;
    if (image.format == ImageFormat::Trd) {
        // With 16 sectors per track, a first file of 5 sectors starts at sector 16 and the next at
        // 21, which is track 1, sector 5.
        const std::uint32_t position = FirstDataSector + image.usedSectors;
        std::uint8_t* entry = base + image.fileCount * TrdEntrySize;
        writeCatalogueFields(entry, fields);
        writeTrdFileStart(entry, position);
        area = base + std::size_t{position} * SectorSize;
    } else {
        // The header of file i stands where the data would start for i files.
        writeCatalogueFields(base + sclDataStart(image.fileCount), fields);
        // Room is left for the headers of all planned files, so headers added later do not
        // overwrite data.
        area =
            base + sclDataStart(image.plannedFiles) + std::size_t{image.usedSectors} * SectorSize;
    }
    ++image.fileCount;
    image.usedSectors += fields.sectors;
    std::memset(area, 0, bytes);
    return {area, bytes};
}

std::span<const std::uint8_t> finishDiskImage(DiskImage& image) {
    std::uint8_t* const base = image.disk.bytes.data();
    if (image.format == ImageFormat::Trd) {
        closeTrdCatalogue(base, image.fileCount, FirstDataSector + image.usedSectors,
                          TrdDiskSectors, 0);
        image.disk.size = TrdImageSize;
    } else {
        // The sum covers the file contents, so the areas handed out must be filled before this
        // call.
        image.disk.size = sealSclImage(base, sclDataStart(image.plannedFiles) +
                                                 std::size_t{image.usedSectors} * SectorSize);
    }
    return image.disk.content();
}

} // namespace vorlak

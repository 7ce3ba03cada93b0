/*
 * Fills in the raw bytes of a disk catalogue: file entries, where files start, and the closing
 * data of either image format. The closing functions come last, since one needs the final file
 * count and first free sector and the other sums bytes already written. Nothing here checks
 * bounds, so the caller supplies a buffer that is large enough.
 */
#include "image/catalogue_write.h"

#include <algorithm>

#include "format/byte_order.h"
#include "image/trdos_disk.h"

namespace vorlak {

void writeCatalogueFields(std::uint8_t* entry, const HobetaFields& fields) {
    std::copy(fields.name.begin(), fields.name.end(), entry + CatalogueField::Name);
    entry[CatalogueField::Type] = fields.type;
    writeLe16(entry + CatalogueField::Start, fields.start);
    writeLe16(entry + CatalogueField::Length, fields.length);
    entry[CatalogueField::Sectors] = fields.sectors;
}

// With 16 sectors per track, sector 35 becomes track 2, sector 3.
void writeTrdFileStart(std::uint8_t* entry, std::uint32_t sector) {
    entry[TrdEntryField::FirstSector] = static_cast<std::uint8_t>(sector % DiskSectorsPerTrack);
    entry[TrdEntryField::FirstTrack] = static_cast<std::uint8_t>(sector / DiskSectorsPerTrack);
}

void closeTrdCatalogue(std::uint8_t* image, std::size_t count, std::uint32_t firstFree,
                       std::uint32_t diskSectors, std::size_t deletedNow) {
    // Whatever stood behind the end of the catalogue must not read as files.
    if (count < DiskMaxFiles) image[count * TrdEntrySize] = TrdEndOfCatalogue;
    std::uint8_t* system = image + TrdSystemField::Offset;
    system[TrdSystemField::FirstFreeSector] =
        static_cast<std::uint8_t>(firstFree % DiskSectorsPerTrack);
    system[TrdSystemField::FirstFreeTrack] =
        static_cast<std::uint8_t>(firstFree / DiskSectorsPerTrack);
    system[TrdSystemField::FileCount] = static_cast<std::uint8_t>(count);
    // firstFree must not exceed diskSectors, or the subtraction wraps.
    writeLe16(system + TrdSystemField::FreeSectors,
              static_cast<std::uint16_t>(diskSectors - firstFree));
    // Adds to the count already in the image, so the same deletions must not be passed twice.
    system[TrdSystemField::DeletedFiles] =
        static_cast<std::uint8_t>(system[TrdSystemField::DeletedFiles] + deletedNow);
}

std::size_t sealSclImage(std::uint8_t* image, std::size_t end) {
    writeLe32(image + end, sclSum(image, end));
    return end + SclChecksumSize;
}

} // namespace vorlak

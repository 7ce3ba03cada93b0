/*
 * Builds a changed disk image in a second buffer, reading the old one through its validated
 * catalogue. replaceDiskFiles adds up the sectors of the new files and picks the path for the
 * format. Both paths work out the free room first and return before they write anything if the
 * files do not fit. The .trd path copies the disk and edits its catalogue in place, while the .scl
 * path writes the list anew, because its data moves whenever the number of entries changes.
 */
#include "image/image_update.h"

#include <algorithm>
#include <cstring>

#include "format/assert.h"
#include "format/byte_order.h"
#include "image/catalogue_write.h"

namespace vorlak {

namespace {

constexpr std::size_t PasswordSize = 9;

// Goes through HobetaFields because the sector count sits at different offsets in the two layouts,
// so the header's opening bytes cannot be copied as one block.
void putEntryFields(std::uint8_t* entry, const MemoryVolume& file) {
    HobetaFields fields;
    std::copy_n(file.header.begin() + HobetaField::Name, HobetaNameSize, fields.name.begin());
    fields.type = file.header[HobetaField::Type];
    fields.start = readLe16(file.header.data() + HobetaField::Start);
    fields.length = readLe16(file.header.data() + HobetaField::Length);
    fields.sectors = file.header[HobetaField::Sectors];
    writeCatalogueFields(entry, fields);
}

// The order of removed does not matter. A byte is wide enough for its indexes, which stay below
// 128.
bool isRemoved(std::span<const std::uint8_t> removed, std::size_t i) {
    return std::find(removed.begin(), removed.end(), i) != removed.end();
}

// Sectors and entries must both suffice. The figures are returned either way, so a caller can tell
// which one ran out.
DiskRoom fitting(std::uint32_t sectorsNeeded, std::uint32_t sectorsFree, std::size_t entriesNeeded,
                 std::size_t entriesFree) {
    return {sectorsNeeded <= sectorsFree && entriesNeeded <= entriesFree, sectorsNeeded,
            sectorsFree, entriesNeeded, entriesFree};
}

std::uint32_t trdFileStart(const ImageEntry& entry) {
    return entry.firstTrack * DiskSectorsPerTrack + entry.firstSector;
}

// The sector after the last file, where new files go: the system sector's pointer, but never
// before the end of a file the catalogue holds.
std::uint32_t trdFirstFree(const DiskBytes& image, const ImageCatalogue& catalogue) {
    const std::uint8_t* system = image.bytes.data() + TrdSystemField::Offset;
    // Track 1, sector 0 gives 16, the first sector behind the catalogue track.
    std::uint32_t first = system[TrdSystemField::FirstFreeTrack] * DiskSectorsPerTrack +
                          system[TrdSystemField::FirstFreeSector];
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        first = std::max(first, trdFileStart(entry) + entry.sectors);
    }
    // Keeps new files out of track 0 even when the pointer is zero and the catalogue is empty.
    return std::max(first, DiskSectorsPerTrack);
}

// Where the removed files that end the catalogue begin: TR-DOS gives the sectors of the last
// file back when it is deleted, so these entries go and their sectors are free again. They
// must lie one after the other up to the first free sector, with no file kept among them;
// otherwise (and when no removed file ends the catalogue) the result is catalogue.count.
std::size_t trdReclaimedFrom(const ImageCatalogue& catalogue, std::span<const std::uint8_t> removed,
                             std::uint32_t firstFree) {
    const std::size_t count = catalogue.count;
    std::size_t from = count;
    while (from > 0 && isRemoved(removed, from - 1)) --from;
    if (from == count) return count;
    // Say A takes sectors 16 to 25 and stays, B starts at 26 with 5 sectors, C at 31 with 4, and
    // 35 is free. Removing B and C walks 26, 31, 35 and returns index 1; removing only B returns
    // 3, since C ends the catalogue.
    const std::uint32_t start = trdFileStart(catalogue.entries[from]);
    std::uint32_t next = start;
    for (std::size_t i = from; i < count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (trdFileStart(entry) != next) return count;
        next += entry.sectors;
    }
    if (next != firstFree) return count;
    // A kept entry may reach into the sectors about to be freed, whatever its place in the
    // catalogue; then nothing is given back.
    for (std::size_t i = 0; i < from; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (trdFileStart(entry) + entry.sectors > start) return count;
    }
    return from;
}

DiskRoom trdReplace(const DiskBytes& old, const ImageCatalogue& catalogue,
                    std::span<const std::uint8_t> removed, std::span<const MemoryVolume> files,
                    std::uint32_t sectorsNeeded, DiskBytes& result) {
    const std::uint32_t total = catalogue.dataSectors + DiskSectorsPerTrack;
    const std::uint32_t firstFree = trdFirstFree(old, catalogue);
    const std::size_t kept = trdReclaimedFrom(catalogue, removed, firstFree);
    const std::uint32_t first =
        kept < catalogue.count ? trdFileStart(catalogue.entries[kept]) : firstFree;
    // The min keeps the unsigned subtraction from wrapping when the free pointer lies beyond the
    // disk; the free room is then zero. With 2560 sectors and first at 26, 2534 are free.
    const DiskRoom room =
        fitting(sectorsNeeded, total - std::min(first, total), files.size(), DiskMaxFiles - kept);
    if (!room.fits) return room;

    result.size = std::size_t{total} * SectorSize;
    std::copy_n(old.bytes.begin(), old.size, result.bytes.begin());
    // The old image may be cut short and result may hold earlier contents, so the rest of the disk
    // is cleared.
    std::fill(result.bytes.begin() + static_cast<std::ptrdiff_t>(old.size),
              result.bytes.begin() + static_cast<std::ptrdiff_t>(result.size), 0);
    std::size_t deleted = 0;
    for (const std::uint8_t i : removed) {
        // Indexes from kept on are given back and cleared below, so they must not count as
        // deleted. The count rises once per listed index, so removed must name each one once.
        if (i >= kept) continue;
        result.bytes[i * TrdEntrySize] = TrdDeletedFile;
        ++deleted;
    }
    // The entries given back hold nothing any more.
    std::fill(result.bytes.begin() + static_cast<std::ptrdiff_t>(kept * TrdEntrySize),
              result.bytes.begin() + static_cast<std::ptrdiff_t>(catalogue.count * TrdEntrySize),
              0);

    std::uint32_t position = first;
    std::size_t index = kept;
    for (const MemoryVolume& file : files) {
        std::uint8_t* entry = result.bytes.data() + index * TrdEntrySize;
        putEntryFields(entry, file);
        writeTrdFileStart(entry, position);
        // The position moves on by the header's sector count, not by the data's size, so data must
        // be exactly that many sectors long.
        std::copy(file.data.begin(), file.data.end(),
                  result.bytes.begin() + std::ptrdiff_t{position} * SectorSize);
        position += file.header[HobetaField::Sectors];
        ++index;
    }
    // Runs last because index and position now hold the final entry count, deleted ones included,
    // and the first free sector.
    closeTrdCatalogue(result.bytes.data(), index, position, total, deleted);
    return room;
}

DiskRoom sclReplace(const DiskBytes& old, const ImageCatalogue& catalogue,
                    std::span<const std::uint8_t> removed, std::span<const MemoryVolume> files,
                    std::uint32_t sectorsNeeded, DiskBytes& result) {
    // The kept files are counted before anything is written, because the place of the data depends
    // on the final number of entries.
    std::size_t kept = 0;
    std::uint32_t keptSectors = 0;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (isRemoved(removed, i)) continue;
        ++kept;
        keptSectors += catalogue.entries[i].sectors;
    }
    // Readers of .scl take what one 80-track two-sided disk holds.
    const DiskRoom room =
        fitting(sectorsNeeded, DiskDataSectors - std::min(keptSectors, DiskDataSectors),
                files.size(), DiskMaxFiles - kept);
    if (!room.fits) return room;

    const std::size_t count = kept + files.size();
    std::memcpy(result.bytes.data(), SclSignature, SclSignatureSize);
    // The room test has held the count to at most 128, so it fits the byte.
    result.bytes[SclSignatureSize] = static_cast<std::uint8_t>(count);
    std::size_t index = 0;
    // Two kept files and one new one put the data at 9 + 3 x 14 = 51.
    std::size_t data = sclDataStart(count);
    // Moves both the data offset and the entry index on, so an entry must be written before add is
    // called for its sectors.
    auto add = [&](std::span<const std::uint8_t> sectors) {
        std::copy(sectors.begin(), sectors.end(), result.bytes.begin() + data);
        data += sectors.size();
        ++index;
    };
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (isRemoved(removed, i)) continue;
        // index falls behind i once a file has been skipped, which closes the gaps in the
        // catalogue.
        std::copy_n(old.bytes.begin() + sclDataStart(i), SclEntrySize,
                    result.bytes.begin() + sclDataStart(index));
        add(imageEntryData(old.content(), catalogue.entries[i]));
    }
    for (const MemoryVolume& file : files) {
        putEntryFields(result.bytes.data() + sclDataStart(index), file);
        add(file.data);
    }
    result.size = sealSclImage(result.bytes.data(), data);
    return room;
}

} // namespace

void makeEmptyImage(ImageFormat format, const InternalName& label, DiskBytes& image) {
    // The zeros also serve as contents: a first name byte of 0 ends the .trd catalogue, and the
    // .scl count byte stays 0.
    image.bytes.fill(0);
    if (format == ImageFormat::Trd) {
        image.size = TrdImageSize;
        std::uint8_t* system = image.bytes.data() + TrdSystemField::Offset;
        system[TrdSystemField::FirstFreeSector] = 0;
        system[TrdSystemField::FirstFreeTrack] = 1;
        system[TrdSystemField::DiskType] = DiskType80Tracks2Sides;
        writeLe16(system + TrdSystemField::FreeSectors, DiskDataSectors);
        system[TrdSystemField::TrdosId] = TrdosIdByte;
        std::memset(system + TrdSystemField::Password, ' ', PasswordSize);
        std::copy(label.begin(), label.end(), system + TrdSystemField::Label);
        return;
    }
    std::memcpy(image.bytes.data(), SclSignature, SclSignatureSize);
    // With no files the data ends where it would begin, at byte 9, right behind the count byte.
    image.size = sealSclImage(image.bytes.data(), sclDataStart(0));
}

DiskRoom replaceDiskFiles(const DiskBytes& old, const ImageCatalogue& catalogue,
                          std::span<const std::uint8_t> removed,
                          std::span<const MemoryVolume> files, DiskBytes& result) {
    // The old image is still read while result is written, and an .scl moves its data, so one
    // buffer cannot serve as both.
    VORLAK_ASSERT(&old != &result);
    std::uint32_t sectors = 0;
    for (const MemoryVolume& file : files) sectors += file.header[HobetaField::Sectors];
    return catalogue.format == ImageFormat::Trd
               ? trdReplace(old, catalogue, removed, files, sectors, result)
               : sclReplace(old, catalogue, removed, files, sectors, result);
}

} // namespace vorlak

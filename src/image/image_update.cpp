#include "image/image_update.h"

#include <algorithm>
#include <cstring>

#include "format/assert.h"
#include "format/byte_order.h"

namespace vorlak {

namespace {

constexpr std::size_t EntrySize = 16;    // .trd catalogue entry: the fields, then the position
constexpr std::size_t FieldsSize = 14;   // name[8], type, start[2], length[2], sectors
constexpr std::size_t EntrySectors = 13; // offset of the sector count in the fields
constexpr std::size_t EntrySector = 14;  // .trd: first sector (0 to 15) ...
constexpr std::size_t EntryTrack = 15;   // ... and first logical track
constexpr std::uint8_t EndOfCatalogue = 0x00;
constexpr std::uint8_t DeletedFile = 0x01;
constexpr std::uint32_t SectorsPerTrack = 16;

// The system sector: track 0, sector 8.
namespace SystemField {
constexpr std::size_t Offset = 8 * SectorSize;
constexpr std::size_t FirstFreeSector = 0xE1;
constexpr std::size_t FirstFreeTrack = 0xE2;
constexpr std::size_t DiskType = 0xE3;
constexpr std::size_t FileCount = 0xE4;
constexpr std::size_t FreeSectors = 0xE5; // 16 bits
constexpr std::size_t TrdosId = 0xE7;
constexpr std::size_t Password = 0xEA; // 9 spaces
constexpr std::size_t DeletedFiles = 0xF4;
constexpr std::size_t Label = 0xF5; // 8 bytes
} // namespace SystemField

constexpr std::uint8_t DiskType80x2 = 0x16;
constexpr std::uint8_t TrdosIdByte = 0x10;
constexpr std::size_t PasswordSize = 9;

constexpr std::uint8_t SclSignature[] = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
constexpr std::size_t SclHeaderSize = sizeof SclSignature + 1; // the signature and the count
constexpr std::size_t SclChecksumSize = 4;
constexpr std::uint32_t EmptyDiskSectors = 2544; // an 80-track two-sided disk after track 0
constexpr std::uint32_t SclMaxSectors = EmptyDiskSectors; // what readers of .scl take at most

static_assert(std::size_t{160} * SectorsPerTrack * SectorSize == DiskImageCapacity);
static_assert(SclHeaderSize + DiskCatalogueEntries * FieldsSize + SclMaxSectors * SectorSize +
                  SclChecksumSize <=
              DiskImageCapacity);

constexpr std::uint8_t ArchiveMark[] = {'V', 'R', 'K'};
constexpr std::uint8_t FollowerName[] = {'*', '*', '*', '*', '*', '*', '*', '*'};

// Logical tracks of the disk types (cylinders x sides); 0 for an unknown type.
std::uint32_t trackCount(std::uint8_t diskType) {
    switch (diskType) {
    case 0x16: return 160;
    case 0x17: return 80;
    case 0x18: return 80;
    case 0x19: return 40;
    default: return 0;
    }
}

const std::uint8_t* systemSector(const DiskBytes& image) {
    return image.bytes.data() + SystemField::Offset;
}

std::uint32_t trdTotalSectors(const DiskBytes& image) {
    return trackCount(systemSector(image)[SystemField::DiskType]) * SectorsPerTrack;
}

// Entries of a .trd catalogue before its end, deleted ones included.
std::size_t trdEntryCount(const DiskBytes& image) {
    std::size_t n = 0;
    while (n < DiskCatalogueEntries && image.bytes[n * EntrySize] != EndOfCatalogue) ++n;
    return n;
}

std::uint32_t trdPosition(const std::uint8_t* entry) {
    return entry[EntryTrack] * SectorsPerTrack + entry[EntrySector];
}

// The sector after the last file: where new files go. Never before the end of a file, even
// when the system sector says otherwise.
std::uint32_t trdFirstFree(const DiskBytes& image) {
    const std::uint8_t* system = systemSector(image);
    std::uint32_t first = system[SystemField::FirstFreeTrack] * SectorsPerTrack +
                          system[SystemField::FirstFreeSector];
    for (std::size_t i = 0; i < trdEntryCount(image); ++i) {
        const std::uint8_t* entry = image.bytes.data() + i * EntrySize;
        first = std::max(first, trdPosition(entry) + entry[EntrySectors]);
    }
    return std::max(first, SectorsPerTrack);
}

std::size_t sclCount(const DiskBytes& image) {
    return image.bytes[sizeof SclSignature];
}

std::size_t sclDataStart(std::size_t files) {
    return SclHeaderSize + files * FieldsSize;
}

std::uint32_t sumOf(const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}

DiskCheck checkTrd(const DiskBytes& image) {
    if (image.size < SectorsPerTrack * SectorSize) return DiskCheck::BadSize;
    const std::uint32_t total = trdTotalSectors(image);
    if (total == 0) return DiskCheck::UnknownDiskType;
    if (image.size > std::size_t{total} * SectorSize) return DiskCheck::TooLarge;
    const std::uint8_t* system = systemSector(image);
    const std::size_t n = trdEntryCount(image);
    if (system[SystemField::FileCount] != n) return DiskCheck::BadCatalogueSize;
    if (system[SystemField::FirstFreeSector] >= SectorsPerTrack) return DiskCheck::OutsideImage;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* entry = image.bytes.data() + i * EntrySize;
        const std::uint32_t end = trdPosition(entry) + entry[EntrySectors];
        if (entry[EntrySector] >= SectorsPerTrack || entry[EntryTrack] == 0 || end > total ||
            std::size_t{end} * SectorSize > image.size) {
            return DiskCheck::OutsideImage;
        }
    }
    if (trdFirstFree(image) > total) return DiskCheck::OutsideImage;
    return DiskCheck::Valid;
}

DiskCheck checkScl(const DiskBytes& image) {
    if (image.size < SclHeaderSize + SclChecksumSize) return DiskCheck::BadSize;
    if (std::memcmp(image.bytes.data(), SclSignature, sizeof SclSignature) != 0)
        return DiskCheck::BadSignature;
    const std::size_t n = sclCount(image);
    if (n > DiskCatalogueEntries) return DiskCheck::BadSize;
    std::size_t end = sclDataStart(n);
    if (end > image.size) return DiskCheck::BadSize;
    for (std::size_t i = 0; i < n; ++i) {
        end += std::size_t{image.bytes[sclDataStart(i) + EntrySectors]} * SectorSize;
    }
    if (end + SclChecksumSize != image.size) return DiskCheck::BadSize;
    if (sumOf(image.bytes.data(), end) != readLe32(image.bytes.data() + end))
        return DiskCheck::BadChecksum;
    return DiskCheck::Valid;
}

// One file of a checked image's catalogue.
struct CatalogueFile {
    const std::uint8_t* fields = nullptr; // FieldsSize bytes
    std::span<const std::uint8_t> data;   // its sectors
    bool deleted = false;
};

std::size_t catalogueCount(DiskFormat format, const DiskBytes& image) {
    return format == DiskFormat::Trd ? trdEntryCount(image) : sclCount(image);
}

CatalogueFile catalogueFile(DiskFormat format, const DiskBytes& image, std::size_t i) {
    CatalogueFile file;
    if (format == DiskFormat::Trd) {
        file.fields = image.bytes.data() + i * EntrySize;
        file.deleted = file.fields[0] == DeletedFile;
        file.data = {image.bytes.data() + std::size_t{trdPosition(file.fields)} * SectorSize,
                     std::size_t{file.fields[EntrySectors]} * SectorSize};
        return file;
    }
    file.fields = image.bytes.data() + sclDataStart(i);
    std::size_t at = sclDataStart(sclCount(image));
    for (std::size_t k = 0; k < i; ++k) {
        at += std::size_t{image.bytes[sclDataStart(k) + EntrySectors]} * SectorSize;
    }
    file.data = {image.bytes.data() + at, std::size_t{file.fields[EntrySectors]} * SectorSize};
    return file;
}

bool isVolume(const std::uint8_t* fields, const std::uint8_t* name) {
    return std::memcmp(fields, name, HobetaNameSize) == 0 &&
           std::memcmp(fields + HobetaField::Type, ArchiveMark, sizeof ArchiveMark) == 0;
}

bool isRemoved(std::span<const std::size_t> removed, std::size_t i) {
    return std::find(removed.begin(), removed.end(), i) != removed.end();
}

DiskRoom trdReplace(const DiskBytes& old, std::span<const std::size_t> removed,
                    std::span<const MemoryVolume> files, std::uint32_t sectorsNeeded,
                    DiskBytes& result) {
    const std::size_t n = trdEntryCount(old);
    const std::uint32_t total = trdTotalSectors(old);
    const std::uint32_t first = trdFirstFree(old);
    DiskRoom room{.sectorsNeeded = sectorsNeeded,
                  .sectorsFree = total - first,
                  .entriesNeeded = files.size(),
                  .entriesFree = DiskCatalogueEntries - n};
    room.fits = room.sectorsNeeded <= room.sectorsFree && room.entriesNeeded <= room.entriesFree;
    if (!room.fits) return room;

    // A disk cut short after its last track comes back whole.
    result.size = std::size_t{total} * SectorSize;
    std::copy_n(old.bytes.begin(), old.size, result.bytes.begin());
    std::fill(result.bytes.begin() + static_cast<std::ptrdiff_t>(old.size),
              result.bytes.begin() + static_cast<std::ptrdiff_t>(result.size), 0);
    for (const std::size_t i : removed) result.bytes[i * EntrySize] = DeletedFile;

    std::uint32_t position = first;
    std::size_t index = n;
    for (const MemoryVolume& file : files) {
        std::uint8_t* entry = result.bytes.data() + index * EntrySize;
        std::copy_n(file.header.begin(), EntrySectors, entry);
        entry[EntrySectors] = file.header[HobetaField::Sectors];
        entry[EntrySector] = static_cast<std::uint8_t>(position % SectorsPerTrack);
        entry[EntryTrack] = static_cast<std::uint8_t>(position / SectorsPerTrack);
        std::copy(file.data.begin(), file.data.end(),
                  result.bytes.begin() + std::ptrdiff_t{position} * SectorSize);
        position += file.header[HobetaField::Sectors];
        ++index;
    }
    // Whatever stood behind the old end of the catalogue must not read as files.
    if (index < DiskCatalogueEntries) result.bytes[index * EntrySize] = EndOfCatalogue;

    std::uint8_t* system = result.bytes.data() + SystemField::Offset;
    system[SystemField::FirstFreeSector] = static_cast<std::uint8_t>(position % SectorsPerTrack);
    system[SystemField::FirstFreeTrack] = static_cast<std::uint8_t>(position / SectorsPerTrack);
    system[SystemField::FileCount] = static_cast<std::uint8_t>(index);
    writeLe16(system + SystemField::FreeSectors, static_cast<std::uint16_t>(total - position));
    system[SystemField::DeletedFiles] =
        static_cast<std::uint8_t>(system[SystemField::DeletedFiles] + removed.size());
    return room;
}

DiskRoom sclReplace(const DiskBytes& old, std::span<const std::size_t> removed,
                    std::span<const MemoryVolume> files, std::uint32_t sectorsNeeded,
                    DiskBytes& result) {
    const std::size_t n = sclCount(old);
    std::size_t kept = 0;
    std::uint32_t keptSectors = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (isRemoved(removed, i)) continue;
        ++kept;
        keptSectors += catalogueFile(DiskFormat::Scl, old, i).fields[EntrySectors];
    }
    DiskRoom room{.sectorsNeeded = sectorsNeeded,
                  .sectorsFree = SclMaxSectors - std::min(keptSectors, SclMaxSectors),
                  .entriesNeeded = files.size(),
                  .entriesFree = DiskCatalogueEntries - kept};
    room.fits = room.sectorsNeeded <= room.sectorsFree && room.entriesNeeded <= room.entriesFree;
    if (!room.fits) return room;

    const std::size_t count = kept + files.size();
    std::memcpy(result.bytes.data(), SclSignature, sizeof SclSignature);
    result.bytes[sizeof SclSignature] = static_cast<std::uint8_t>(count);
    std::size_t index = 0;
    std::size_t data = sclDataStart(count);
    auto add = [&](const std::uint8_t* fields, std::span<const std::uint8_t> sectors) {
        std::copy_n(fields, FieldsSize, result.bytes.begin() + sclDataStart(index));
        std::copy(sectors.begin(), sectors.end(), result.bytes.begin() + data);
        data += sectors.size();
        ++index;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (isRemoved(removed, i)) continue;
        const CatalogueFile file = catalogueFile(DiskFormat::Scl, old, i);
        add(file.fields, file.data);
    }
    for (const MemoryVolume& file : files) {
        std::uint8_t fields[FieldsSize];
        std::copy_n(file.header.begin(), EntrySectors, fields);
        fields[EntrySectors] = file.header[HobetaField::Sectors];
        add(fields, file.data);
    }
    writeLe32(result.bytes.data() + data, sumOf(result.bytes.data(), data));
    result.size = data + SclChecksumSize;
    return room;
}

} // namespace

const char* diskCheckText(DiskCheck check) {
    switch (check) {
    case DiskCheck::Valid: return "valid";
    case DiskCheck::TooLarge: return "longer than a disk";
    case DiskCheck::BadSignature: return "no SINCLAIR signature";
    case DiskCheck::BadSize: return "its length does not match its files";
    case DiskCheck::BadChecksum: return "wrong checksum";
    case DiskCheck::UnknownDiskType: return "unknown disk type";
    case DiskCheck::OutsideImage: return "a file lies outside the disk";
    case DiskCheck::BadCatalogueSize: return "the file count does not match the catalogue";
    }
    return "damaged";
}

DiskCheck checkDiskImage(DiskFormat format, const DiskBytes& image) {
    if (image.size > DiskImageCapacity) return DiskCheck::TooLarge;
    return format == DiskFormat::Trd ? checkTrd(image) : checkScl(image);
}

void findDiskArchive(DiskFormat format, const DiskBytes& image, const InternalName& name,
                     DiskArchive& found) {
    found.count = 0;
    found.series = false;
    const std::size_t n = catalogueCount(format, image);
    for (std::size_t i = 0; i < n && found.count < MaxVolumes; ++i) {
        const CatalogueFile file = catalogueFile(format, image, i);
        if (file.deleted) continue;
        if (found.count == 0) {
            if (!isVolume(file.fields, name.data())) continue;
        } else if (!found.series || !isVolume(file.fields, FollowerName) ||
                   readLe16(found.volumes[found.count - 1].header.data() + HobetaField::Length) !=
                       VolumeCapacity) {
            break;
        }
        MemoryVolume& volume = found.volumes[found.count];
        volume.header.fill(0);
        std::copy_n(file.fields, EntrySectors, volume.header.begin());
        volume.header[HobetaField::Sectors] = file.fields[EntrySectors];
        (void)sealHobetaHeader(volume.header.data());
        volume.data = file.data;
        found.entries[found.count++] = i;
        if (found.count == 1) {
            found.series = readLe16(file.fields + HobetaField::Length) == VolumeCapacity;
        }
    }
}

void makeEmptyImage(DiskFormat format, const InternalName& label, DiskBytes& image) {
    if (format == DiskFormat::Trd) {
        image.size = DiskImageCapacity;
        image.bytes.fill(0);
        std::uint8_t* system = image.bytes.data() + SystemField::Offset;
        system[SystemField::FirstFreeSector] = 0;
        system[SystemField::FirstFreeTrack] = 1;
        system[SystemField::DiskType] = DiskType80x2;
        writeLe16(system + SystemField::FreeSectors, EmptyDiskSectors);
        system[SystemField::TrdosId] = TrdosIdByte;
        std::memset(system + SystemField::Password, ' ', PasswordSize);
        std::copy(label.begin(), label.end(), system + SystemField::Label);
        return;
    }
    std::memcpy(image.bytes.data(), SclSignature, sizeof SclSignature);
    image.bytes[sizeof SclSignature] = 0;
    writeLe32(image.bytes.data() + SclHeaderSize, sumOf(image.bytes.data(), SclHeaderSize));
    image.size = SclHeaderSize + SclChecksumSize;
}

DiskRoom replaceDiskFiles(DiskFormat format, const DiskBytes& old,
                          std::span<const std::size_t> removed, std::span<const MemoryVolume> files,
                          DiskBytes& result) {
    VORLAK_ASSERT(&old != &result);
    std::uint32_t sectors = 0;
    for (const MemoryVolume& file : files) sectors += file.header[HobetaField::Sectors];
    return format == DiskFormat::Trd ? trdReplace(old, removed, files, sectors, result)
                                     : sclReplace(old, removed, files, sectors, result);
}

} // namespace vorlak

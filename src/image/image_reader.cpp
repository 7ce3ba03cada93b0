/*
 * Turns the raw bytes of a .trd or .scl image into a catalogue whose entries are known to lie
 * inside those bytes. readImage clears the catalogue and hands it to one parser per format, which
 * tests sizes before it reads the bytes they cover and stops at the first problem. The parsers
 * store byte offsets, not copies, so imageEntryData only makes sense with the same image that was
 * read. Callers go by the returned status first, then by the catalogue's count.
 */
#include "image/image_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "format/byte_order.h"

namespace vorlak {

namespace {

// The fields a catalogue entry shares with a Hobeta header: name, type, start, length, and
// then the sector count (byte 13 here, byte 14 there).
void readCommonFields(const std::uint8_t* bytes, ImageEntry& entry) {
    // Makes no bounds check: the caller must already know that the 14 bytes of the entry lie
    // inside the image.
    std::copy_n(bytes + CatalogueField::Name, HobetaNameSize, entry.name.begin());
    entry.type = bytes[CatalogueField::Type];
    entry.start = readLe16(bytes + CatalogueField::Start);
    entry.length = readLe16(bytes + CatalogueField::Length);
    entry.sectors = bytes[CatalogueField::Sectors];
}

// A byte of a name as a file name holds it: zero bytes and '/' become '_'.
char nameable(std::uint8_t byte) {
    return byte == 0 || byte == '/' ? '_' : static_cast<char>(byte);
}

// Tracks of a disk type, both sides counted; 0 for an unknown type.
std::uint32_t diskTracks(std::uint8_t diskType) {
    switch (diskType) {
    case DiskType80Tracks2Sides: return 160;
    case DiskType40Tracks2Sides:
    case DiskType80Tracks1Side: return 80;
    case DiskType40Tracks1Side: return 40;
    default: return 0;
    }
}

// The numbers come as expected, then found, with the entry index last because only EntryOutside
// passes one; ImageCheck itself stores the index before them.
ImageCheck problem(ImageFormat format, ImageStatus status, std::uint64_t expected,
                   std::uint64_t found, std::size_t entry = 0) {
    return {status, format, entry, expected, found};
}

ImageCheck readTrd(std::span<const std::uint8_t> image, ImageCatalogue& catalogue) {
    constexpr ImageFormat trd = ImageFormat::Trd;
    // The system sector ends at byte 2304, and the 128 entries of 16 bytes end at 2048, so this
    // one test covers all catalogue and system reads below.
    if (image.size() < TrdSystemEnd)
        return problem(trd, ImageStatus::TooShort, TrdSystemEnd, image.size());
    const std::uint8_t* system = image.data() + TrdSystemField::Offset;
    if (system[TrdSystemField::TrdosId] != TrdosIdByte)
        return problem(trd, ImageStatus::BadSignature, TrdosIdByte,
                       system[TrdSystemField::TrdosId]);
    const std::uint8_t diskType = system[TrdSystemField::DiskType];
    const std::uint32_t tracks = diskTracks(diskType);
    if (tracks == 0) return problem(trd, ImageStatus::BadDiskType, 0, diskType);
    const std::uint32_t diskSectors = tracks * DiskSectorsPerTrack;
    // Only the upper limit is tested, as an image may stop early. Type 0x16 gives 160 x 16 = 2560
    // sectors, at most 655360 bytes.
    if (image.size() > std::size_t{diskSectors} * SectorSize)
        return problem(trd, ImageStatus::TooLong, std::uint64_t{diskSectors} * SectorSize,
                       image.size());
    catalogue.diskType = diskType;
    catalogue.dataSectors = diskSectors - DiskSectorsPerTrack;

    // Sectors present: a cut-short image holds what its last used track needs.
    const std::uint64_t presentSectors = image.size() / SectorSize;
    for (std::size_t i = 0; i < DiskMaxFiles; ++i) {
        const std::uint8_t* bytes = image.data() + i * TrdEntrySize;
        if (bytes[0] == TrdEndOfCatalogue) break;
        ImageEntry& entry = catalogue.entries[i];
        readCommonFields(bytes, entry);
        entry.firstSector = bytes[TrdEntryField::FirstSector];
        entry.firstTrack = bytes[TrdEntryField::FirstTrack];
        // A deleted entry passes through the same position checks and is counted, which keeps the
        // indexes equal to the places in the catalogue.
        entry.deleted = bytes[0] == TrdDeletedFile;
        // Sectors are numbered from the start of the disk: track 2, sector 5 is 37, so a file of
        // 10 sectors ends before 47, with its data at byte 9472 and 2560 bytes long.
        const std::uint32_t first =
            std::uint32_t{entry.firstTrack} * DiskSectorsPerTrack + entry.firstSector;
        const std::uint64_t end = std::uint64_t{first} + entry.sectors;
        // presentSectors is rounded down, so a file that needs a partly present last sector is
        // refused. An entry of zero sectors must still start at a valid place.
        if (entry.firstSector >= DiskSectorsPerTrack || entry.firstTrack == 0 ||
            end > diskSectors || end > presentSectors)
            return problem(trd, ImageStatus::EntryOutside,
                           std::min<std::uint64_t>(diskSectors, presentSectors), end, i);
        entry.dataOffset = first * static_cast<std::uint32_t>(SectorSize);
        entry.dataSize = entry.sectors * static_cast<std::uint32_t>(SectorSize);
        catalogue.count = i + 1;
    }
    return {};
}

// Entries in an .scl carry no position, so each file's offset is the sum of the sizes before it.
// The size must match exactly before the stored sum is read.
ImageCheck readScl(std::span<const std::uint8_t> image, ImageCatalogue& catalogue) {
    constexpr ImageFormat scl = ImageFormat::Scl;
    constexpr std::size_t fixed = SclSignatureSize + 1 + SclChecksumSize;
    if (image.size() < fixed) return problem(scl, ImageStatus::TooShort, fixed, image.size());
    if (std::memcmp(image.data(), SclSignature, SclSignatureSize) != 0)
        return problem(scl, ImageStatus::BadSignature, 0, 0);
    const std::size_t count = image[SclSignatureSize];
    // Must come before the loop below, since the count byte can reach 255 and entries has room for
    // 128.
    if (count > DiskMaxFiles) return problem(scl, ImageStatus::TooManyFiles, DiskMaxFiles, count);
    // Two files give 9 + 2 x 14 = 37, the offset of the first file's data.
    const std::size_t headersEnd = sclDataStart(count);
    if (image.size() < headersEnd + SclChecksumSize)
        return problem(scl, ImageStatus::TooShort, headersEnd + SclChecksumSize, image.size());

    std::uint64_t dataEnd = headersEnd;
    for (std::size_t i = 0; i < count; ++i) {
        ImageEntry& entry = catalogue.entries[i];
        readCommonFields(image.data() + sclDataStart(i), entry);
        // The cast loses nothing: 128 files of 255 sectors come to under 9 million bytes. The
        // offset is still unproven here; the size test after the loop confirms it.
        entry.dataOffset = static_cast<std::uint32_t>(dataEnd);
        entry.dataSize = entry.sectors * static_cast<std::uint32_t>(SectorSize);
        dataEnd += entry.dataSize;
    }
    if (dataEnd + SclChecksumSize != image.size())
        return problem(scl, ImageStatus::SizeMismatch, dataEnd + SclChecksumSize, image.size());
    // A file list can agree with its own size and still hold more than the 2544 data sectors of
    // one disk.
    const std::uint64_t largest = headersEnd + std::uint64_t{DiskDataSectors} * SectorSize;
    if (dataEnd > largest)
        return problem(scl, ImageStatus::TooLong, largest + SclChecksumSize, image.size());
    // Set before the sum is compared, so that a bad checksum still leaves a usable catalogue.
    catalogue.count = count;

    const std::uint32_t sum = sclSum(image.data(), static_cast<std::size_t>(dataEnd));
    const std::uint32_t stored = readLe32(image.data() + dataEnd);
    if (sum != stored) return problem(scl, ImageStatus::BadChecksum, sum, stored);
    return {ImageStatus::Valid, scl, 0, 0, 0};
}

} // namespace

// Leaves format unchanged when it returns false. A bare ".trd" is accepted, and letters are folded
// by hand so that the locale plays no part.
bool imageFormatOfName(const char* name, ImageFormat& format) {
    const std::size_t length = std::strlen(name);
    if (length < 4 || name[length - 4] != '.') return false;
    char extension[4];
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = name[length - 3 + i];
        extension[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    extension[3] = '\0';
    if (std::strcmp(extension, "trd") == 0) {
        format = ImageFormat::Trd;
        return true;
    }
    if (std::strcmp(extension, "scl") == 0) {
        format = ImageFormat::Scl;
        return true;
    }
    return false;
}

ImageCheck readImage(std::span<const std::uint8_t> image, ImageFormat format,
                     ImageCatalogue& catalogue) {
    catalogue = ImageCatalogue{};
    catalogue.format = format;
    const ImageCheck check =
        format == ImageFormat::Trd ? readTrd(image, catalogue) : readScl(image, catalogue);
    // A parser may have filled some entries before it failed; a count of zero keeps callers from
    // using them.
    if (check.status != ImageStatus::Valid && check.status != ImageStatus::BadChecksum)
        catalogue.count = 0;
    return check;
}

// A text too long for the buffer is cut by snprintf, which still ends it with a zero. An empty
// span is left alone because it has no room even for that zero.
void describeImageCheck(const ImageCheck& check, std::span<char> text) {
    if (text.empty()) return;
    const auto expected = static_cast<unsigned long long>(check.expected);
    const auto found = static_cast<unsigned long long>(check.found);
    const bool trd = check.format == ImageFormat::Trd;
    char* out = text.data();
    const std::size_t room = text.size();
    switch (check.status) {
    case ImageStatus::Valid: out[0] = '\0'; break;
    case ImageStatus::TooShort:
        std::snprintf(out, room, "too short (%llu bytes, at least %llu needed)", found, expected);
        break;
    case ImageStatus::BadSignature:
        std::snprintf(out, room,
                      trd ? "no TR-DOS id in its system sector" : "no SINCLAIR signature");
        break;
    case ImageStatus::BadDiskType:
        std::snprintf(out, room, "unknown disk type 0x%02llX", found);
        break;
    case ImageStatus::TooLong:
        std::snprintf(out, room, "longer than its disk (%llu bytes, at most %llu)", found,
                      expected);
        break;
    case ImageStatus::TooManyFiles:
        std::snprintf(out, room, "%llu files, at most %llu", found, expected);
        break;
    case ImageStatus::SizeMismatch:
        std::snprintf(out, room, "%llu bytes, its catalogue needs %llu", found, expected);
        break;
    case ImageStatus::EntryOutside:
        // Entries are shown counted from one, so index 0 reads as entry 1.
        std::snprintf(out, room, "catalogue entry %zu points outside the disk", check.entry + 1);
        break;
    case ImageStatus::BadChecksum:
        std::snprintf(out, room, "bad checksum (0x%08llX stored, 0x%08llX computed)", found,
                      expected);
        break;
    }
}

HobetaHeader imageEntryHobetaHeader(const ImageEntry& entry) {
    return makeHobetaHeader(entry);
}

// Returns a view into image and checks nothing, so the entry must come from a catalogue that
// readImage accepted for these same bytes.
std::span<const std::uint8_t> imageEntryData(std::span<const std::uint8_t> image,
                                             const ImageEntry& entry) {
    return image.subspan(entry.dataOffset, entry.dataSize);
}

std::size_t imageEntryFileName(const ImageEntry& entry, char (&text)[ImageEntryFileNameSize]) {
    // The longest name takes 8 + 3 characters, which puts the zero at index 11, the last place in
    // text.
    const std::size_t length = writeHobetaFileName(entry, nameable, text);
    text[length] = '\0';
    return length;
}

} // namespace vorlak

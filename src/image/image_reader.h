// Reading TR-DOS disk images (.trd and .scl): the bytes of an image in, its validated
// catalogue out, and each entry seen as the Hobeta file it would be. Prints nothing and calls
// nothing of the operating system: the caller reads the image's bytes and keeps them while it
// uses the catalogue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/hobeta_header.h"
#include "image/trdos_disk.h"

namespace vorlak {

enum class ImageFormat : std::uint8_t { Trd, Scl };

// The format a file name's extension gives: ".trd" or ".scl" in any case. False for others.
[[nodiscard]] bool imageFormatOfName(const char* name, ImageFormat& format);

// One catalogue entry, in the image's own order: the fields of its Hobeta header and where its
// sectors are.
struct ImageEntry : HobetaFields {
    std::uint8_t firstSector = 0; // .trd only: where the file's sectors begin
    std::uint8_t firstTrack = 0;
    bool deleted = false;         // .trd: first name byte 0x01; its sectors stay taken
    std::uint32_t dataOffset = 0; // the entry's sectors x 256 bytes inside the image
    std::uint32_t dataSize = 0;
};

struct ImageCatalogue {
    ImageFormat format = ImageFormat::Trd;
    std::size_t count = 0; // entries, deleted ones included
    std::array<ImageEntry, DiskMaxFiles> entries{};
    // .trd only: the system sector's disk type and the disk's sectors after track 0.
    std::uint8_t diskType = 0;
    std::uint32_t dataSectors = 0;
};

// What is wrong with an image. Every value but Valid and BadChecksum leaves the catalogue
// unusable; with BadChecksum it is complete (only the stored sum disagrees).
enum class [[nodiscard]] ImageStatus : std::uint8_t{
    Valid,
    TooShort,     // shorter than its fixed parts (.trd: track 0 up to the system sector)
    BadSignature, // .scl: no "SINCLAIR"; .trd: no TR-DOS id 0x10 in the system sector
    BadDiskType,  // .trd: a disk type other than 0x16..0x19 (found: the byte)
    TooLong,      // longer than its disk can hold (expected: the most it can be)
    TooManyFiles, // .scl: a count above 128 (found: the count)
    SizeMismatch, // .scl: headers, sectors and sum do not add up to the size (expected/found)
    EntryOutside, // entry's sectors run outside the image, into track 0 or off the disk
    BadChecksum,  // .scl: expected the sum of the bytes, found the stored one
};

struct ImageCheck {
    ImageStatus status = ImageStatus::Valid;
    ImageFormat format = ImageFormat::Trd;
    std::size_t entry = 0;      // EntryOutside: the entry's index in catalogue order
    std::uint64_t expected = 0; // see ImageStatus
    std::uint64_t found = 0;
};

// The most bytes an image file of either format can have.
constexpr std::size_t ImageMaxSize = TrdImageSize > SclMaxSize ? TrdImageSize : SclMaxSize;

// The bytes of one image file of either format.
struct DiskBytes {
    std::array<std::uint8_t, ImageMaxSize> bytes{};
    std::size_t size = 0;

    [[nodiscard]] std::span<const std::uint8_t> content() const { return {bytes.data(), size}; }
};

// The most bytes an image file of the format can have.
[[nodiscard]] constexpr std::size_t imageMaxSize(ImageFormat format) {
    return format == ImageFormat::Trd ? std::size_t{TrdImageSize} : SclMaxSize;
}

// Parses and validates image (the whole file) into catalogue.
[[nodiscard]] ImageCheck readImage(std::span<const std::uint8_t> image, ImageFormat format,
                                   ImageCatalogue& catalogue);

// What is wrong, as the tail of a one-line warning ("bad checksum (0x... stored, 0x...
// computed)"); empty for Valid. Always zero-terminated.
void describeImageCheck(const ImageCheck& check, std::span<char> text);

// The 17-byte Hobeta header of an entry: its fields, size word 0 / sectors, and the checksum.
[[nodiscard]] HobetaHeader imageEntryHobetaHeader(const ImageEntry& entry);

// The entry's sectors inside image (as validated by readImage).
[[nodiscard]] std::span<const std::uint8_t> imageEntryData(std::span<const std::uint8_t> image,
                                                           const ImageEntry& entry);

// The entry named as a Hobeta file: "ELITE.$C", the name without trailing spaces, ".$" and the
// type byte, with zero bytes and '/' (which no file name can hold) as '_'. Zero-terminated;
// returns its length (at most 11).
constexpr std::size_t ImageEntryFileNameSize = HobetaNameSize + 3 + 1;
std::size_t imageEntryFileName(const ImageEntry& entry, char (&text)[ImageEntryFileNameSize]);

} // namespace vorlak

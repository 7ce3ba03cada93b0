// Reading a disk image from arbitrary bytes. Input: byte 0 picks the format (bit 0: .scl) and
// whether the image is repaired (bit 1: .trd gets the TR-DOS id and an 80-track two-sided disk
// type, .scl its signature, the size its catalogue asks for, at most 64 sectors, and a right sum),
// so the fuzzer gets past validation to the catalogue; the rest is the image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "image/image_archives.h"
#include "image/image_reader.h"

using namespace vorlak;
using fuzz::require;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Patches only what validation looks at and leaves the other catalogue bytes to the fuzzer. For
// .scl the order matters: the count fixes where the data starts, the sector counts fix where it
// ends, and the sum covers the result.
void repair(Bytes& image, ImageFormat format) {
    if (format == ImageFormat::Trd) {
        // Grown first, with zeros, so that the two fields written next lie inside the vector.
        if (image.size() < TrdSystemEnd) image.resize(TrdSystemEnd);
        image[TrdSystemField::Offset + TrdSystemField::TrdosId] = TrdosIdByte;
        image[TrdSystemField::Offset + TrdSystemField::DiskType] = DiskType80Tracks2Sides;
        if (image.size() > TrdImageSize) image.resize(TrdImageSize);
        return;
    }
    if (image.size() < sclDataStart(0)) image.resize(sclDataStart(0));
    std::memcpy(image.data(), SclSignature, SclSignatureSize);
    image[SclSignatureSize] =
        static_cast<std::uint8_t>(std::min<std::size_t>(image[SclSignatureSize], DiskMaxFiles));
    const std::size_t count = image[SclSignatureSize];
    std::size_t end = sclDataStart(count);
    // Makes room for every catalogue entry before the loop writes into them; a longer image keeps
    // its bytes for now.
    image.resize(std::max(image.size(), end));
    // At most 64 sectors of data in all, so that each run stays small and fast.
    std::size_t budget = 64;
    for (std::size_t i = 0; i < count; ++i) {
        // An entry's header starts where the data of a catalogue with i entries would, and the
        // byte at this offset is its sector count. The counts share one budget: 50, 30 and 5
        // become 50, 14 and 0.
        std::uint8_t& sectors = image[sclDataStart(i) + HobetaField::SizeLow];
        sectors = static_cast<std::uint8_t>(std::min<std::size_t>(sectors, budget));
        budget -= sectors;
        end += SectorSize * sectors;
    }
    // Cuts or extends the image to exactly the size its catalogue implies. The sum comes last
    // because it covers every byte before it.
    image.resize(end + SclChecksumSize);
    writeLe32(image.data() + end, sclSum(image.data(), end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ImageFormat format = data[0] & 1 ? ImageFormat::Scl : ImageFormat::Trd;
    Bytes image(data + 1, data + size);
    if (data[0] & 2) repair(image, format);

    // Kept between inputs, so entries left over from an earlier image would trip the check that a
    // refused one has none.
    static ImageCatalogue catalogue;
    const ImageCheck check = readImage(image, format, catalogue);
    char text[120];
    describeImageCheck(check, text);
    require(std::memchr(text, '\0', sizeof text) != nullptr, "the description ends");
    const bool usable =
        check.status == ImageStatus::Valid || check.status == ImageStatus::BadChecksum;
    // A valid image must have an empty description and a refused one must not. A wrong sum passes
    // either way, since such an image still counts as usable.
    require(usable == (text[0] == '\0' || check.status == ImageStatus::BadChecksum),
            "every problem is described");
    require(usable || catalogue.count == 0, "a refused image has no entries");
    require(check.status != ImageStatus::BadChecksum || format == ImageFormat::Scl,
            "only an .scl has a sum");
    require(catalogue.count <= DiskMaxFiles, "at most 128 entries");

    // The offset where the next .scl entry must start: the end of the catalogue, then moved on by
    // each entry's size.
    std::uint64_t sclData = sclDataStart(catalogue.count);
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        require(entry.dataSize == entry.sectors * SectorSize, "an entry spans its sectors");
        // Added in 64 bits, so that a large offset cannot wrap round and pass.
        require(std::uint64_t{entry.dataOffset} + entry.dataSize <= image.size(),
                "an entry lies inside the image");
        if (format == ImageFormat::Trd) {
            require(entry.dataOffset >= DiskSectorsPerTrack * SectorSize, "no file in track 0");
            // With TR-DOS's 16 sectors of 256 bytes, track 1, sector 2 starts at (16 + 2) * 256 =
            // 4608.
            require(entry.dataOffset ==
                        (entry.firstTrack * DiskSectorsPerTrack + entry.firstSector) * SectorSize,
                    "a .trd entry starts where its position says");
        } else {
            require(entry.dataOffset == sclData && !entry.deleted, ".scl data in order");
            sclData += entry.dataSize;
        }
        HobetaHeader header = imageEntryHobetaHeader(entry);
        // Sealing reports whether the stored sum was already right, so this tests the sum that
        // imageEntryHobetaHeader put there.
        require(sealHobetaHeader(header.data()) == StoredChecksum::Right, "a sealed header");
        require(header[HobetaField::Sectors] == entry.sectors, "the header's sectors");
        char name[ImageEntryFileNameSize];
        const std::size_t length = imageEntryFileName(entry, name);
        require(length >= 3 && length == std::strlen(name) && !std::strchr(name, '/'),
                "a file name");
    }

    const ImageArchiveList archives = imageArchives(catalogue);
    for (std::size_t a = 0; a < archives.count; ++a) {
        const ImageEntry& first = catalogue.entries[archives.entries[a]];
        require(isImageArchiveFile(first), "an archive starts with a marked file");
        const ImageVolumes volumes = imageArchiveVolumes(catalogue, first.name);
        require(volumes.count >= 1 && volumes.count <= ImageMaxVolumes, "volumes found");
        // The search goes by name, so when two marked files share one it may return an earlier
        // file than this; hence not an equality.
        require(volumes.entries[0] <= archives.entries[a], "the first of that name");
        // Strictly rising indexes also rule out the same file being taken twice.
        for (std::size_t v = 1; v < volumes.count; ++v)
            require(volumes.entries[v] > volumes.entries[v - 1] &&
                        isImageArchiveFile(catalogue.entries[volumes.entries[v]]),
                    "followers in catalogue order");
    }
    const ImageVolumes continued = imageContinuationVolumes(catalogue);
    require(continued.count <= ImageMaxVolumes, "at most ten continued");
    return 0;
}

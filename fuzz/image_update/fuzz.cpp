// Replacing an archive's volumes in a disk image made of arbitrary bytes. Input: byte 0 picks
// the format (bit 0: .scl) and how many volumes go in (bits 1-2: 1 to 4); byte 1 the sectors of
// each (1 to 32); the rest is the image, given the TR-DOS id and disk type (.trd) or the
// signature and a right sum (.scl) so that more of them are read. The first archive the image
// holds is taken out. The result must read as a valid image with every other file where it was
// (in a .trd, removed files at the end of the catalogue may give their entries back).
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "image/image_archives.h"
#include "image/image_update.h"

using namespace vorlak;
using fuzz::require;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Grows the image only where it is too short, with zero bytes, and overwrites just the fields a
// reader checks first, so the rest of the fuzzer's bytes stay as they came.
void mend(Bytes& image, ImageFormat format) {
    if (format == ImageFormat::Trd) {
        if (image.size() < TrdSystemEnd) image.resize(TrdSystemEnd);
        image[TrdSystemField::Offset + TrdSystemField::TrdosId] = TrdosIdByte;
        image[TrdSystemField::Offset + TrdSystemField::DiskType] = DiskType80Tracks2Sides;
        return;
    }
    // The least size holds the start of an image with no files plus the sum, so neither the
    // signature copy nor the subtraction for end can leave the buffer.
    if (image.size() < sclDataStart(0) + SclChecksumSize)
        image.resize(sclDataStart(0) + SclChecksumSize);
    std::memcpy(image.data(), SclSignature, SclSignatureSize);
    const std::size_t end = image.size() - SclChecksumSize;
    // The sum goes in last because it covers every byte before it, the signature included; it
    // replaces the image's last bytes.
    writeLe32(image.data() + end, sclSum(image.data(), end));
}

bool sameFields(const ImageEntry& a, const ImageEntry& b) {
    return a.name == b.name && a.type == b.type && a.start == b.start && a.length == b.length &&
           a.sectors == b.sectors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > TrdImageSize) return 0;
    const ImageFormat format = data[0] & 1 ? ImageFormat::Scl : ImageFormat::Trd;
    const std::size_t count = 1 + (data[0] >> 1 & 3);
    const auto sectors = static_cast<std::uint8_t>(1 + data[1] % 32);
    Bytes bytes(data + 2, data + size);
    mend(bytes, format);
    if (bytes.size() > TrdImageSize) return 0;

    static DiskBytes old, fresh;
    static ImageCatalogue catalogue, after;
    old.size = bytes.size();
    std::copy(bytes.begin(), bytes.end(), old.bytes.begin());
    if (readImage(old.content(), format, catalogue).status != ImageStatus::Valid) return 0;

    const ImageArchiveList archives = imageArchives(catalogue);
    ImageVolumes removed{};
    if (archives.count > 0) {
        removed = imageArchiveVolumes(catalogue, catalogue.entries[archives.entries[0]].name);
    }
    static const Bytes filler(32 * SectorSize, 0xA5);
    std::array<MemoryVolume, 4> files{};
    for (std::size_t k = 0; k < count; ++k) {
        HobetaFields fields;
        fields.name.fill(k == 0 ? 'N' : '*');
        fields.type = VolumeType;
        fields.start = VolumeStart;
        fields.length = static_cast<std::uint16_t>(sectors * SectorSize);
        fields.sectors = sectors;
        files[k].header = makeHobetaHeader(fields);
        files[k].data = {filler.data(), std::size_t{sectors} * SectorSize};
    }

    const DiskRoom room = replaceDiskFiles(old, catalogue, {removed.entries.data(), removed.count},
                                           {files.data(), count}, fresh);
    require(room.entriesNeeded == count && room.sectorsNeeded == count * sectors, "the need");
    if (!room.fits) {
        require(room.sectorsNeeded > room.sectorsFree || room.entriesNeeded > room.entriesFree,
                "refused only when short");
        return 0;
    }
    require(readImage(fresh.content(), format, after).status == ImageStatus::Valid,
            "the result is a valid image");
    auto isRemoved = [&](std::size_t i) {
        return std::find(removed.entries.begin(), removed.entries.begin() + removed.count, i) !=
               removed.entries.begin() + removed.count;
    };
    std::size_t kept = 0;
    // In a .trd the removed files that end the catalogue may give their entries back.
    std::size_t stays = catalogue.count;
    if (format == ImageFormat::Trd) {
        require(after.count >= count && after.count - count <= catalogue.count,
                "entries given back only from the end");
        stays = after.count - count;
        for (std::size_t i = stays; i < catalogue.count; ++i)
            require(isRemoved(i), "only removed files give their entries back");
    }
    for (std::size_t i = 0; i < stays; ++i) {
        const ImageEntry& was = catalogue.entries[i];
        if (format == ImageFormat::Trd) {
            // Every other entry stays at its index, with its sectors where they were.
            const ImageEntry& now = after.entries[i];
            require(now.deleted == (was.deleted || isRemoved(i)), "deleted as before or removed");
            require(now.dataOffset == was.dataOffset && now.sectors == was.sectors &&
                        std::equal(old.bytes.begin() + was.dataOffset,
                                   old.bytes.begin() + was.dataOffset + was.dataSize,
                                   fresh.bytes.begin() + now.dataOffset),
                    "no file moves");
            ++kept;
            continue;
        }
        if (isRemoved(i)) continue;
        const ImageEntry& now = after.entries[kept++];
        require(sameFields(was, now) &&
                    std::equal(old.bytes.begin() + was.dataOffset,
                               old.bytes.begin() + was.dataOffset + was.dataSize,
                               fresh.bytes.begin() + now.dataOffset),
                ".scl files kept in order");
    }
    require(after.count == kept + count, "the new files counted");
    for (std::size_t k = 0; k < count; ++k) {
        const ImageEntry& now = after.entries[kept + k];
        require(!now.deleted && now.sectors == sectors &&
                    std::equal(filler.begin(), filler.begin() + now.dataSize,
                               fresh.bytes.begin() + now.dataOffset),
                "the new files behind the others");
    }
    if (format == ImageFormat::Trd) {
        const std::uint8_t* system = fresh.bytes.data() + TrdSystemField::Offset;
        const ImageEntry& last = after.entries[after.count - 1];
        const std::uint32_t next =
            last.firstTrack * DiskSectorsPerTrack + last.firstSector + last.sectors;
        require(system[TrdSystemField::FirstFreeTrack] * DiskSectorsPerTrack +
                        system[TrdSystemField::FirstFreeSector] ==
                    next,
                "the free pointer after the last file");
        require(readLe16(system + TrdSystemField::FreeSectors) ==
                    after.dataSectors + DiskSectorsPerTrack - next,
                "the free sectors");
        require(system[TrdSystemField::FileCount] == after.count, "the file count");
    }
    return 0;
}

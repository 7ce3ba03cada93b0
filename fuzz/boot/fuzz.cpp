// The boot program and the unpacker placed in a disk image made of arbitrary bytes. Input:
// byte 0 picks the format (bit 0: .scl); the rest is the image, given the TR-DOS id and disk
// type (.trd) or the signature and a right sum (.scl) so that more of them are read. The result
// must read as a valid image in which every file but ours is where it was with its bytes, our
// files hold what they should, and placing them again changes nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "boot/boot_files.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"

using namespace vorlak;
using fuzz::require;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Name = std::array<std::uint8_t, HobetaNameSize>;
constexpr Name BootName = {'b', 'o', 'o', 't', ' ', ' ', ' ', ' '};
constexpr Name UnpackerName = {'u', 'n', 'v', 'o', 'r', 'l', 'a', 'k'};

void mend(Bytes& image, ImageFormat format) {
    if (format == ImageFormat::Trd) {
        if (image.size() < TrdSystemEnd) image.resize(TrdSystemEnd);
        image[TrdSystemField::Offset + TrdSystemField::TrdosId] = TrdosIdByte;
        image[TrdSystemField::Offset + TrdSystemField::DiskType] = DiskType80Tracks2Sides;
        return;
    }
    if (image.size() < sclDataStart(0) + SclChecksumSize)
        image.resize(sclDataStart(0) + SclChecksumSize);
    std::memcpy(image.data(), SclSignature, SclSignatureSize);
    const std::size_t end = image.size() - SclChecksumSize;
    writeLe32(image.data() + end, sclSum(image.data(), end));
}

bool isOurs(const ImageEntry& e) {
    return !e.deleted && ((e.name == UnpackerName && (e.type == 'B' || e.type == 'C')) ||
                          (e.name == BootName && e.type == 'B'));
}

std::span<const std::uint8_t> dataOf(const DiskBytes& disk, const ImageEntry& e) {
    return imageEntryData(disk.content(), e);
}

const ImageEntry* firstLive(const ImageCatalogue& c, const Name& name, std::uint8_t type) {
    for (std::size_t i = 0; i < c.count; ++i) {
        const ImageEntry& e = c.entries[i];
        if (!e.deleted && e.name == name && e.type == type) return &e;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size - 1 > TrdImageSize) return 0;
    const ImageFormat format = data[0] & 1 ? ImageFormat::Scl : ImageFormat::Trd;
    Bytes bytes(data + 1, data + size);
    mend(bytes, format);
    if (bytes.size() > TrdImageSize) return 0;

    static DiskBytes old, fresh, again;
    static ImageCatalogue before, after;
    static BootFiles files;
    static const bool made = makeBootFiles(files);
    require(made, "the boot files are made");
    old.size = bytes.size();
    std::copy(bytes.begin(), bytes.end(), old.bytes.begin());
    if (readImage(old.content(), format, before).status != ImageStatus::Valid) return 0;

    const BootPlacement placed = placeBootFiles(old, format, files, fresh);
    require(placed.outcome != BootPlaceOutcome::BadImage, "a valid image is placed on");
    if (placed.outcome == BootPlaceOutcome::NoRoom) {
        require(placed.room.sectorsNeeded > placed.room.sectorsFree ||
                    placed.room.entriesNeeded > placed.room.entriesFree,
                "refused only when short");
        return 0;
    }
    require(readImage(fresh.content(), format, after).status == ImageStatus::Valid,
            "the result is a valid image");

    // Every other file keeps its bytes; in a .trd also its index and sectors, in an .scl its
    // order among the others.
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.count; ++i) {
        const ImageEntry& was = before.entries[i];
        if (format == ImageFormat::Trd) {
            // Old copies of ours that were the disk's last files may give their sectors back.
            if (isOurs(was)) continue;
            require(i < after.count, "no file is dropped");
            const ImageEntry& now = after.entries[i];
            require(now.dataOffset == was.dataOffset && now.sectors == was.sectors,
                    "no file moves");
            require(now.deleted == was.deleted && now.name == was.name &&
                        std::ranges::equal(dataOf(old, was), dataOf(fresh, now)),
                    "other files untouched");
            continue;
        }
        if (isOurs(was)) continue;
        while (next < after.count && isOurs(after.entries[next])) ++next;
        require(next < after.count, "other files kept");
        const ImageEntry& now = after.entries[next++];
        require(now.name == was.name && now.type == was.type &&
                    std::ranges::equal(dataOf(old, was), dataOf(fresh, now)),
                ".scl files kept in order");
    }

    const std::span<const std::uint8_t> program(files.programSectors.data(),
                                                files.program.sectors * SectorSize);
    const std::span<const std::uint8_t> code(files.codeSectors.data(),
                                             files.code.sectors * SectorSize);
    const ImageEntry* boot = firstLive(after, BootName, 'B');
    const ImageEntry* basic = firstLive(after, UnpackerName, 'B');
    const ImageEntry* unpacker = firstLive(after, UnpackerName, 'C');
    require(basic != nullptr && std::ranges::equal(dataOf(fresh, *basic), program),
            "the BASIC unvorlak");
    require(unpacker != nullptr && std::ranges::equal(dataOf(fresh, *unpacker), code) &&
                unpacker->start == kUnpackerStart,
            "the CODE unvorlak");
    require(boot != nullptr, "a boot");
    if (placed.bootKept) {
        // Every boot as it was, one of them not ours.
        bool theirs = false;
        for (std::size_t i = 0; i < before.count; ++i) {
            const ImageEntry& was = before.entries[i];
            if (was.deleted || was.name != BootName || was.type != 'B') continue;
            theirs = theirs || !isOurBootProgram(dataOf(old, was));
            if (format == ImageFormat::Trd) {
                const ImageEntry& now = after.entries[i];
                require(!now.deleted && std::ranges::equal(dataOf(old, was), dataOf(fresh, now)),
                        "their boot kept");
            }
        }
        require(theirs, "a boot of the disk's own");
        if (format == ImageFormat::Scl) {
            const ImageEntry* was = firstLive(before, BootName, 'B');
            require(std::ranges::equal(dataOf(old, *was), dataOf(fresh, *boot)), "their boot kept");
        }
    } else {
        require(std::ranges::equal(dataOf(fresh, *boot), program), "our boot");
    }

    const BootPlacement second = placeBootFiles(fresh, format, files, again);
    require(second.outcome == BootPlaceOutcome::Placed && !second.changed &&
                std::ranges::equal(fresh.content(), again.content()),
            "placing again changes nothing");
    return 0;
}

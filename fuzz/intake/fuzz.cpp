// The intake of one arbitrary input file: Hobeta recognition, the size rules, cutting plain
// files. Input: 6 parameter bytes, then the file's bytes. Byte 0 picks the file name (its
// extension gives plain files their type), bytes 1-2 the split size, byte 3 the start address
// and type letter, bytes 4-5 how much room the image has left. With bit 6 of byte 0 set, the
// file is a disk image instead (bit 5: an .scl, else a .trd), whose files are all taken.
#include <algorithm>
#include <array>
#include <cstring>

#include "archive/hobeta_header.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "image/image_reader.h"
#include "implode/imploder.h"
#include "intake/add_file.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"
#include "recover/entry_decode.h"

using namespace vorlak;
using fuzz::require;

namespace {

struct State {
    ArchiveImage image;
    EntryBuffers buffers;
    Imploder engine;
    std::array<std::uint8_t, MaxEntrySize> unpacked;
};

constexpr const char* Names[] = {"FILE",   "LONGNAME.TXT", "longname.txt", "GAME.$C",
                                 "GAME.B", ".profile",     "README.",      "archive.tar.gz"};
constexpr std::uint8_t Guard = 0xA5; // fills the image before the file, must stay untouched

// The files of a disk image enter as the Hobeta files they are: each entry is the next live
// catalogue entry it can be, with its fields and data, or, for a file of no sectors, its
// 17-byte Hobeta header taken as a plain file.
void checkImageIntake(State& state, std::span<const std::uint8_t> bytes, ImageFormat format,
                      std::uint32_t before) {
    static ImageCatalogue catalogue;
    const ImageStatus status = readImage(bytes, format, catalogue).status;
    const std::uint8_t* image = state.image.bytes.data();
    const std::uint32_t after = state.image.appendPosition;
    require(status == ImageStatus::Valid || after == before, "a damaged image adds nothing");
    std::size_t next = 0;
    for (std::uint32_t at = before; at < after;) {
        require(at + EntryHeaderSize <= after, "whole entries");
        const std::uint8_t* header = image + at;
        const DecodedEntry decoded =
            decodeEntry(readEntryFields(header), header + EntryHeaderSize, state.unpacked.data());
        require(decoded.check == EntryCheck::Ok, "unvorlak rebuilds the entry");
        bool found = false;
        for (; next < catalogue.count && !found; ++next) {
            const ImageEntry& entry = catalogue.entries[next];
            if (entry.deleted) continue;
            const HobetaHeader hobeta = imageEntryHobetaHeader(entry);
            const auto data = imageEntryData(bytes, entry);
            found =
                entry.sectors == 0
                    ? decoded.size == HobetaHeaderSize &&
                          std::memcmp(state.unpacked.data(), hobeta.data(), HobetaHeaderSize) == 0
                    : std::memcmp(header, hobeta.data(), EntryField::Sectors) == 0 &&
                          header[EntryField::Sectors] == entry.sectors &&
                          decoded.size <= data.size() &&
                          std::memcmp(state.unpacked.data(), data.data(), decoded.size) == 0;
        }
        require(found, "each entry is a file of the image, in catalogue order");
        at +=
            static_cast<std::uint32_t>(EntryHeaderSize) + readLe16(header + EntryField::PackedSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz::silenceStdout(), 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    static State state;
    IntakeOptions options;
    options.splitSize = static_cast<std::uint16_t>(257 + readLe16(data + 1) % (65280 - 256));
    options.startAddress = static_cast<std::uint16_t>(data[3] * 257 % 65535);
    options.typeLetter = data[3] & 0x80 ? static_cast<std::uint8_t>('C' + data[3] % 24) : 0;
    const std::uint32_t room = data[4] & 0x80 ? readLe16(data + 4) & 0x7FFF : ArchiveCapacity;
    const std::uint32_t before = ArchiveCapacity - room;
    std::memset(state.image.bytes.data(), Guard, before);
    state.image.appendPosition = before;

    PatternListings listings;
    IntakeContext context{state.image, options, state.engine, state.buffers, listings};
    if (data[0] & 0x40) {
        const ImageFormat format = data[0] & 0x20 ? ImageFormat::Scl : ImageFormat::Trd;
        const std::string image =
            fuzz::scratchDirectory() + (format == ImageFormat::Scl ? "/disk.scl" : "/disk.trd");
        fuzz::writeFile(image, data + 6, size - 6);
        (void)addPattern(context, (image + "/*").c_str());
        require(std::count(state.image.bytes.data(), state.image.bytes.data() + before, Guard) ==
                    before,
                "image before the files kept");
        checkImageIntake(state, {data + 6, size - 6}, format, before);
        return 0;
    }
    const std::string path = fuzz::scratchDirectory() + "/" + Names[data[0] % 8];
    fuzz::writeFile(path, data + 6, size - 6);
    const IntakeStatus status = addFile(context, path.c_str());

    const std::uint8_t* image = state.image.bytes.data();
    require(std::count(image, image + before, Guard) == before, "image before the file kept");
    const std::uint32_t after = state.image.appendPosition;
    if (status != IntakeStatus::Added) {
        require(after == before, "a failed file leaves nothing in the image");
        return 0;
    }
    // Whole entries: a Hobeta file one, keeping its header's fields; a plain file pieces of the
    // split size that add up to the file. unvorlak rebuilds each one's data, with its CRC and the
    // size its fields give, as the file's own bytes.
    const std::uint8_t* file = data + 6;
    const std::size_t fileSize = size - 6;
    const bool hobeta = fileSize >= 18 && file[HobetaField::SizeLow] == 0 &&
                        readLe16(file + HobetaField::Checksum) == hobetaChecksum(file);
    std::size_t at = before, entries = 0;
    std::uint64_t offset = hobeta ? HobetaHeaderSize : 0;
    while (at + EntryHeaderSize <= after) {
        const std::uint8_t* header = image + at;
        const std::uint32_t packed = readLe16(header + EntryField::PackedSize);
        const std::uint32_t length = readLe16(header + EntryField::Length);
        const std::uint8_t method = header[EntryField::Method];
        require((method == 0 || method == 3) && header[EntryField::Flags] <= 1, "method, flags");
        require(at + EntryHeaderSize + packed <= after, "entry data inside the image");
        if (hobeta) {
            require(std::memcmp(header, file, 13) == 0 && header[13] == file[14], "Hobeta fields");
        } else {
            require(readLe16(header + EntryField::Start) == options.startAddress, "start");
            require(header[EntryField::Sectors] == (length + 255) / 256, "sectors");
            require(length == std::min<std::uint64_t>(options.splitSize, fileSize - offset),
                    "piece length");
        }
        const DecodedEntry decoded =
            decodeEntry(readEntryFields(header), header + EntryHeaderSize, state.unpacked.data());
        require(decoded.check == EntryCheck::Ok, "unvorlak rebuilds the entry");
        require(hobeta || decoded.size == length, "a piece holds length bytes");
        require(offset + decoded.size <= fileSize &&
                    std::memcmp(state.unpacked.data(), file + offset, decoded.size) == 0,
                "the entry holds the file's bytes");
        offset += hobeta ? 0 : length;
        at += EntryHeaderSize + packed;
        ++entries;
    }
    require(at == after, "the image ends at an entry boundary");
    require(hobeta ? entries == 1 : offset == fileSize, "every byte of a plain file taken");
    return 0;
}

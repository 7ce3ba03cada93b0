// Recovering a damaged archive from arbitrary volume files. Input: byte 0 says how the rest is
// laid out. Bit 0 clear: the rest is an archive's content, cut into volumes as vorlak writes
// them, with right headers; bits 1 to 3 then pick a damage (none, a volume left out, a cut, a
// trailing byte, two volumes swapped, a length or mark changed), byte 1 where. Bit 0 set: the
// rest is a sequence of files, each a 16-bit length and that many bytes (header and data), in
// places 0, 1, 2, ... of a series. Whatever the bytes, every entry put into the image lies
// inside what was appended, the tables never overflow, and a sound series is read whole.
#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/entry_header.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "format/stream_format.h"
#include "recover/recovery.h"
#include "recover/volume_set.h"

using namespace vorlak;
using fuzz::require;

namespace {

struct State {
    VolumeSet set;
    ArchiveImage image;
    RecoveryReport report;
    std::array<std::uint8_t, MaxEntrySize> scratch{};
};

void putFile(VolumeSet& set, std::size_t k, const std::uint8_t* bytes, std::size_t n) {
    HobetaHeader header{};
    const std::size_t headerBytes = std::min(n, HobetaHeaderSize);
    std::memcpy(header.data(), bytes, headerBytes);
    putVolumeBytes(set, k, "V", header, bytes + headerBytes, n - headerBytes);
    set.files[k].headerBytes = headerBytes;
}

// The content as vorlak's writer lays it out: one file below 65280 bytes, else full volumes.
// Returns the number of files.
std::size_t layOut(VolumeSet& set, const std::uint8_t* content, std::size_t n) {
    const std::size_t files = n < VolumeCapacity ? 1 : (n + VolumeCapacity - 1) / VolumeCapacity;
    set.series = n >= VolumeCapacity;
    set.count = set.series ? MaxVolumes : 1;
    for (std::size_t k = 0; k < files; ++k) {
        const std::size_t length = std::min<std::size_t>(VolumeCapacity, n - k * VolumeCapacity);
        const std::size_t sectors = (length + SectorSize - 1) / SectorSize;
        HobetaHeader header{};
        std::memcpy(header.data(), k == 0 ? "FUZZ    " : "********", HobetaNameSize);
        std::memcpy(header.data() + HobetaField::Type, "VRK", 3);
        writeLe16(header.data() + HobetaField::Length, static_cast<std::uint16_t>(length));
        header[HobetaField::Sectors] = static_cast<std::uint8_t>(sectors);
        sealHobetaHeader(header.data());
        std::array<std::uint8_t, VolumeCapacity> data{};
        std::memcpy(data.data(), content + k * VolumeCapacity, length);
        putVolumeBytes(set, k, "V", header, data.data(), sectors * SectorSize);
    }
    return files;
}

void damage(VolumeSet& set, std::size_t files, std::uint8_t how, std::uint8_t where) {
    const std::size_t k = where % files;
    VolumeFile& file = set.files[k];
    switch (how) {
    case 1: file = VolumeFile{}; break;                                              // left out
    case 2: file.dataBytes -= std::min<std::uint64_t>(file.dataBytes, where); break; // cut
    case 3: file.dataBytes += 1 + where % 17; break;                                 // bytes behind
    case 4:                                                                          // swapped
        if (k + 1 < files) {
            std::swap(set.files[k].header, set.files[k + 1].header);
            std::swap_ranges(volumeData(set, k), volumeData(set, k) + VolumeCapacity,
                             volumeData(set, k + 1));
        }
        break;
    case 5: file.header[HobetaField::Length] ^= where; break; // length, checksum now wrong
    case 6: file.header[HobetaField::Start + 1] = 'X'; break; // mark
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > ArchiveCapacity + 2) return 0;
    static std::unique_ptr<State> state;
    if (!state) state = std::make_unique<State>();
    State& s = *state;
    clearVolumeSet(s.set);
    s.image.appendPosition = 0;
    clearRecoveryReport(s.report);

    const bool files = (data[0] & 1) != 0;
    const std::uint8_t how = (data[0] >> 1) & 7;
    const std::uint8_t* rest = data + 2;
    const std::size_t restSize = size - 2;
    if (files) {
        s.set.series = true;
        s.set.count = MaxVolumes;
        std::size_t at = 0;
        for (std::size_t k = 0; k < MaxVolumes && restSize - at >= 2; ++k) {
            const std::size_t n = std::min<std::size_t>(readLe16(rest + at), restSize - at - 2);
            if (n > 0) putFile(s.set, k, rest + at + 2, n);
            at += 2 + n;
        }
    } else {
        if (restSize == 0) return 0;
        const std::size_t count = layOut(s.set, rest, restSize);
        damage(s.set, count, how, data[1]);
    }

    recoverArchive(s.set, s.image, s.report, s.scratch);
    const RecoveryReport& r = s.report;
    require(s.image.appendPosition <= ArchiveCapacity, "the image holds what was appended");
    require(r.problemCount <= r.problems.size() && r.lostCount <= r.lost.size(),
            "the tables never overflow");
    // The image is whole entries, one after the other, as many as were counted.
    std::size_t entries = 0;
    for (std::uint32_t p = 0; p < s.image.appendPosition; ++entries) {
        require(s.image.appendPosition - p >= EntryHeaderSize, "a whole entry header");
        const std::size_t packed = readLe16(s.image.bytes.data() + p + EntryField::PackedSize);
        require(s.image.appendPosition - p - EntryHeaderSize >= packed, "whole entry data");
        // What the walk learnt of an entry is what decoding it gives.
        const EntryLearnt& learnt = r.learnt[entries];
        if (learnt.decoded) {
            const DecodedEntry again =
                decodeEntry(readEntryFields(s.image.bytes.data() + p),
                            s.image.bytes.data() + p + EntryHeaderSize, s.scratch.data());
            require(again.check == learnt.result.check && again.size == learnt.result.size,
                    "the walk's check stands");
        }
        p += static_cast<std::uint32_t>(EntryHeaderSize + packed);
    }
    require(entries == r.entries, "every entry counted");
    // Content laid out soundly and reported without a problem is read exactly as it is.
    if (!files && how == 0 && r.problemCount == 0 && r.lostCount == 0) {
        require(s.image.appendPosition == restSize &&
                    std::memcmp(s.image.bytes.data(), rest, restSize) == 0,
                "a sound archive is read whole");
    }
    return 0;
}

// Loading an archive from arbitrary volume files, one or a series. Input: byte 0 gives the
// volume count (low 4 bits, 0 = the one-file archive B.$V, else B.$V0 ..) and, in bit 4, whether
// the volumes are repaired (checksum, size word, file size, length and mark made right, the data
// tiled up to the header's sector count, so the fuzzer gets past validation to the entries);
// bits 6-7 how the name is typed. Then per volume but the last a 16-bit byte count, and its bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_loader.h"
#include "archive/hobeta_header.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "intake/intake.h"

using namespace vorlak;
using fuzz::require;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repaired(const std::uint8_t* chunk, std::size_t n, unsigned index) {
    Bytes file(chunk, chunk + std::min(n, HobetaHeaderSize));
    file.resize(HobetaHeaderSize);
    const std::uint32_t size = std::max(1u, unsigned{file[HobetaField::Sectors]}) * 256u;
    for (std::size_t i = 0; i < size; ++i)
        file.push_back(n > HobetaHeaderSize ? chunk[HobetaHeaderSize + i % (n - 17)] : 0);
    if (index > 0) std::memset(file.data(), '*', HobetaNameSize);
    std::memcpy(file.data() + HobetaField::Type, "VRK", 3);
    const std::uint32_t length =
        std::clamp<std::uint32_t>(readLe16(file.data() + HobetaField::Length), size - 255, size);
    writeLe16(file.data() + HobetaField::Length, static_cast<std::uint16_t>(length));
    writeLe16(file.data() + HobetaField::SizeLow, static_cast<std::uint16_t>(size));
    sealHobetaHeader(file.data());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz::silenceStdout(), 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static ArchiveState archive;
    static EntryBuffers buffers;
    const std::string base = fuzz::scratchDirectory() + "/B";
    const char* suffixes[] = {".$V",  ".$V0", ".$V1", ".$V2", ".$V3", ".$V4",
                              ".$V5", ".$V6", ".$V7", ".$V8", ".$V9"};
    for (const char* suffix : suffixes) ::unlink((base + suffix).c_str());

    const unsigned count = std::min(data[0] & 15u, 10u);
    const bool repair = data[0] & 0x10;
    std::vector<Bytes> volumes;
    std::size_t at = 1;
    for (unsigned v = 0; v < std::max(count, 1u); ++v) {
        std::size_t n = size - at;
        if (v + 1 < std::max(count, 1u) && n >= 2) {
            n = std::min<std::size_t>(readLe16(data + at), n - 2);
            at += 2;
        }
        volumes.push_back(repair ? repaired(data + at, n, v) : Bytes(data + at, data + at + n));
        at += n;
        const std::string path = count == 0 ? base + ".$V" : base + suffixes[1 + v];
        fuzz::writeFile(path, volumes.back().data(), volumes.back().size());
    }

    const char* typed[] = {"", ".$V", ".$V7", ".$V0"};
    require(setArchiveName(archive, (base + typed[data[0] >> 6]).c_str()), "name fits");
    archive.image.appendPosition = 0;
    const int descriptors = fuzz::openDescriptors();
    const OpenResult result = openArchive(archive, buffers.input);
    require(fuzz::openDescriptors() == descriptors, "no volume left open");
    require(result.outcome != OpenOutcome::New, "an archive that is there is found");
    if (result.outcome == OpenOutcome::Failed) {
        const int code = static_cast<int>(result.error);
        require(code >= 1 && code <= 6, "a numbered error");
        const std::string volume = result.volume.data();
        const std::string oneFile = base + ".$V";
        require(
            volume.compare(0, oneFile.size(), oneFile) == 0 &&
                (volume.size() == oneFile.size() || (volume.size() == oneFile.size() + 1 &&
                                                     volume.back() >= '0' && volume.back() <= '9')),
            "the failure names a file of the archive");
        return 0;
    }
    // Loaded: the content is the volumes' data up to their lengths, in order, as far as a
    // series runs on from full volumes, and it ends at an entry boundary.
    Bytes content;
    for (const Bytes& volume : volumes) {
        const std::uint16_t length = readLe16(volume.data() + HobetaField::Length);
        content.insert(content.end(), volume.begin() + 17, volume.begin() + 17 + length);
        if (count == 0 || length != VolumeCapacity) break;
    }
    const std::uint32_t loaded = archive.image.appendPosition;
    require(loaded == content.size() &&
                std::memcmp(archive.image.bytes.data(), content.data(), loaded) == 0,
            "the content is the volumes' data");
    std::size_t entry = 0;
    while (entry + EntryHeaderSize <= loaded)
        entry += EntryHeaderSize + readLe16(archive.image.bytes.data() + entry + 14);
    require(entry == loaded, "whole entries");
    return 0;
}

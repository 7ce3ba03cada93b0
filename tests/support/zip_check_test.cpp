// The unzip checks themselves: a right stream passes, and each way a stream or its wrapping can
// be wrong is caught, so a silent pass elsewhere means unzip really decoded the data.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "implode/imploder.h"
#include "implode/pack_entry.h"
#include "support/disk_bytes.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

// Text-like data of n bytes: coded literals and plenty of matches.
std::string sampleText(std::size_t n) {
    static const char* const words[] = {"disk ", "drive ", "sector ", "track ", "load ", "save "};
    std::string text;
    for (std::size_t i = 0; text.size() < n; i = (i * 7 + 3) % 11) text += words[i % 6];
    return text.substr(0, n);
}

struct Packed {
    std::string stream;
    std::uint8_t flags;
};

Packed pack(Imploder& engine, const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> out(n);
    const PackResult r =
        packEntry(engine, reinterpret_cast<const std::uint8_t*>(data.data()), n, out.data(), n);
    EXPECT_EQ(r.method, MethodImploded);
    return {std::string(out.begin(), out.begin() + r.packedSize), r.flags};
}

// The entry TEXT.$C of 7000 bytes packed as p.
EntryView textEntry(const std::string& data, const Packed& p) {
    EntryView entry;
    entry.name = "TEXT";
    entry.type = 'C';
    entry.length = 7000;
    entry.sectors = 28;
    entry.crc = entryCrc(data);
    entry.method = MethodImploded;
    entry.flags = p.flags;
    entry.data = p.stream;
    return entry;
}

bool unzipMissing() {
    if (!unzipProgram().empty()) return false;
    const char* required = std::getenv("VORLAK_REQUIRE_UNZIP");
    if (required != nullptr && std::string(required) == "1") {
        ADD_FAILURE() << "VORLAK_REQUIRE_UNZIP=1 but no unzip was found";
    }
    return true;
}

#define SKIP_WITHOUT_UNZIP()                                                                       \
    if (unzipMissing())                                                                            \
    GTEST_SKIP() << "Info-ZIP unzip not found (Debian package unzip): packed streams are not "     \
                    "checked by an independent decoder"

TEST(UnzipCheck, PassesARightStreamAndCatchesWrongOnes) {
    SKIP_WITHOUT_UNZIP();
    static Imploder engine;
    for (std::size_t size : {3000u, 9000u}) { // 4KB and 8K mode with the literal flag set
        SCOPED_TRACE(size);
        const std::string data = sampleText(size);
        const Packed p = pack(engine, data);
        const CompressionMode mode = chooseMode(p.flags, static_cast<std::uint32_t>(size));
        expectUnzipDecodes(p.stream, mode, data);

        const CompressionMode other =
            mode == CompressionMode::Mode8K ? CompressionMode::Mode4KB : CompressionMode::Mode8K;
        EXPECT_NONFATAL_FAILURE(expectUnzipDecodes(p.stream, other, data), "unzip");
        std::string damaged = p.stream;
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
        EXPECT_NONFATAL_FAILURE(expectUnzipDecodes(damaged, mode, data), "unzip");
        std::string otherData = data;
        otherData[size / 3] = '#';
        EXPECT_NONFATAL_FAILURE(expectUnzipDecodes(p.stream, mode, otherData), "unzip");
    }
}

TEST(UnzipCheck, ArchivesAreCheckedWhenWrittenAndByTheirEntryCrc) {
    SKIP_WITHOUT_UNZIP();
    static Imploder engine;
    const std::string data = sampleText(7000);
    const Packed p = pack(engine, data);
    EntryView entry = textEntry(data, p);
    const std::string good = entryRecord(entry);
    entry.crc ^= 1;
    const std::string wrongCrc = entryRecord(entry);
    // A series of two volumes whose entry starts in volume 0.
    const std::string filler = storedEntry("FILL", noiseBytes(65200, 7));
    const FileMap after = {{"one.$V", volumeFile("ONE", good)},
                           {"two.$V0", volumeFile("TWO", (filler + good).substr(0, 65280))},
                           {"two.$V1", volumeFile("********", (filler + good).substr(65280))}};
    expectUnzipDecodesArchives({}, after);
    EXPECT_NONFATAL_FAILURE(expectUnzipDecodesArchives({}, {{"bad.$v", volumeFile("B", wrongCrc)}}),
                            "unzip does not decode entry");
    // Files the run left as they were are not its streams.
    const FileMap old = {{"bad.$V", volumeFile("B", wrongCrc)}};
    expectUnzipDecodesArchives(old, old);
}

using Volumes = std::vector<std::pair<std::string, std::string>>;

// The volumes (name, content) as the files of a disk image; in a .trd a deleted volume first.
std::vector<DiskFile> volumeFiles(const Volumes& volumes, bool deletedFirst) {
    std::vector<DiskFile> files;
    if (deletedFirst) files.push_back({"GONE", 'V', 'R' | 'K' << 8, 1, "x", 0, true});
    for (const auto& [name, content] : volumes) {
        files.push_back(
            {name, 'V', 'R' | 'K' << 8, static_cast<unsigned>(content.size()), content});
    }
    return files;
}

std::string sclImage(const Volumes& volumes) {
    return test::sclImage(volumeFiles(volumes, false));
}

std::string trdImage(const Volumes& volumes) {
    return test::trdImage(volumeFiles(volumes, true));
}

TEST(UnzipCheck, ArchivesInDiskImages) {
    SKIP_WITHOUT_UNZIP();
    static Imploder engine;
    const std::string data = sampleText(7000);
    const Packed p = pack(engine, data);
    EntryView entry = textEntry(data, p);
    const std::string series = storedEntry("FILL", noiseBytes(65200, 8)) + entryRecord(entry);
    const Volumes good = {{"TWO", series.substr(0, 65280)}, {"********", series.substr(65280)}};
    expectUnzipDecodesArchives({}, {{"a.scl", sclImage(good)}, {"a.TRD", trdImage(good)}});

    entry.crc ^= 1;
    const std::string bad = entryRecord(entry);
    EXPECT_NONFATAL_FAILURE(expectUnzipDecodesArchives({}, {{"b.trd", trdImage({{"BAD", bad}})}}),
                            "b.trd: BAD");
    EXPECT_NONFATAL_FAILURE(expectUnzipDecodesArchives({}, {{"b.scl", sclImage({{"BAD", bad}})}}),
                            "b.scl: BAD");
    // An archive the image held before the run is not the run's, even when the image changed.
    const FileMap old = {{"c.scl", sclImage({{"BAD", bad}})}};
    expectUnzipDecodesArchives(old, {{"c.scl", sclImage({{"BAD", bad}, good[0], good[1]})}});
}

} // namespace
} // namespace vorlak::test

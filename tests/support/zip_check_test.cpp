// The unzip checks themselves: a right stream passes, and each way a stream or its wrapping can
// be wrong is caught, so a silent pass elsewhere means unzip really decoded the data.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "implode/imploder.h"
#include "implode/pack_entry.h"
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
    EntryView entry;
    entry.name = "TEXT";
    entry.type = 'C';
    entry.length = 7000;
    entry.sectors = 28;
    entry.crc = entryCrc(data);
    entry.method = MethodImploded;
    entry.flags = p.flags;
    entry.data = p.stream;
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

// A catalogue entry's 14 TR-DOS fields for a volume holding content.
std::string volumeFields(const std::string& name, const std::string& content) {
    std::string fields = name + std::string(8 - name.size(), ' ') + "VRK";
    fields.resize(14, '\0');
    putLe16(fields, 11, content.size());
    fields[13] = static_cast<char>((content.size() + 255) / 256);
    return fields;
}

// A .scl image of the volumes (name, content), without its closing sum.
std::string sclImage(const std::vector<std::pair<std::string, std::string>>& volumes) {
    std::string image = "SINCLAIR" + std::string(1, static_cast<char>(volumes.size()));
    std::string data;
    for (const auto& [name, content] : volumes) {
        image += volumeFields(name, content);
        data += content + std::string(255 - (content.size() + 255) % 256, '\0');
    }
    return image + data;
}

// A .trd image of the volumes, laid from track 1 on, with a deleted file first.
std::string trdImage(const std::vector<std::pair<std::string, std::string>>& volumes) {
    std::string image(655360, '\0');
    image.replace(0, 14, volumeFields("\x01GONE", "x"));
    std::size_t sector = 16;
    for (std::size_t k = 0; k < volumes.size(); ++k) {
        const std::string fields = volumeFields(volumes[k].first, volumes[k].second);
        image.replace(16 * (k + 1), 14, fields);
        image[16 * (k + 1) + 14] = static_cast<char>(sector % 16);
        image[16 * (k + 1) + 15] = static_cast<char>(sector / 16);
        image.replace(256 * sector, volumes[k].second.size(), volumes[k].second);
        sector += static_cast<unsigned char>(fields[13]);
    }
    return image;
}

TEST(UnzipCheck, ArchivesInDiskImages) {
    SKIP_WITHOUT_UNZIP();
    static Imploder engine;
    const std::string data = sampleText(7000);
    const Packed p = pack(engine, data);
    EntryView entry;
    entry.name = "TEXT";
    entry.type = 'C';
    entry.length = 7000;
    entry.sectors = 28;
    entry.crc = entryCrc(data);
    entry.method = MethodImploded;
    entry.flags = p.flags;
    entry.data = p.stream;
    const std::string series = storedEntry("FILL", noiseBytes(65200, 8)) + entryRecord(entry);
    const std::vector<std::pair<std::string, std::string>> good = {
        {"TWO", series.substr(0, 65280)}, {"********", series.substr(65280)}};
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

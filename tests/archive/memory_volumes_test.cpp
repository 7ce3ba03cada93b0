// Volumes held in memory (as a disk image holds them) load exactly as the same bytes do from
// files: the same outcome, error code, volume named in it, content and internal name.
#include <gtest/gtest.h>

#include "archive/archive_name.h"
#include "archive_calls.h"

namespace vorlak {
namespace {

using test::entriesOfSize;
using test::entryBytes;
using test::FileMap;
using test::noiseBytes;
using test::TempDir;

// Builds from the map the volumes that a search of the directory would find, then loads them. The
// typed name is settled first, as volume names in a result are compared with those from the files.
// B.$V goes before a series, so a map that holds both forms loads as one file.
test::LoadResult loadFromMemory(const std::string& typed, const FileMap& files,
                                const std::string& base) {
    test::LoadResult loaded;
    loaded.archive = test::freshArchive(typed);
    ArchiveState& archive = *loaded.archive;
    EXPECT_TRUE(settleArchiveName(archive));
    std::vector<std::string> bytes;
    if (files.count(base + ".$V") != 0) {
        archive.mode = VolumeMode::Single;
        bytes.push_back(files.at(base + ".$V"));
    } else {
        archive.mode = VolumeMode::Multi;
        // Counts up to the first gap: with volumes 0 and 2 only volume 0 is handed over.
        for (int k = 0; files.count(base + ".$V" + std::to_string(k)) != 0; ++k) {
            bytes.push_back(files.at(base + ".$V" + std::to_string(k)));
        }
    }
    // The volumes point into the strings in bytes, so they are set up only once that vector has
    // stopped growing. Growth could move the strings and leave the pointers dangling. The strings
    // must also outlive the load.
    std::vector<MemoryVolume> volumes(bytes.size());
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::string& file = bytes[k];
        // A file shorter than the header goes into it whole and leaves the data empty.
        const std::size_t header = std::min<std::size_t>(file.size(), HobetaHeaderSize);
        std::copy_n(file.begin(), header, volumes[k].header.begin());
        volumes[k].data = {reinterpret_cast<const std::uint8_t*>(file.data()) + header,
                           file.size() - header};
    }
    auto readBuffer = std::make_unique<std::array<std::uint8_t, 65536>>();
    loaded.result = loadArchiveVolumes(archive, volumes, *readBuffer);
    return loaded;
}

TEST(MemoryVolumes, LoadAsTheSameFilesDo) {
    // An entry takes 22 bytes besides its data, so the first is 65322 bytes long and runs 42 bytes
    // into volume 1. Both together make 70000.
    const std::string dataAcross =
        entryBytes(noiseBytes(65300, 3)) + entryBytes(noiseBytes(4656, 4));
    // Ten volumes of 65280 bytes hold 652800. The last entry starts 100 bytes before that end and
    // needs 522, so cutting the content at 652800 breaks it off inside volume 9.
    const std::string pastNine = entriesOfSize(652800 - 100, 10) + entryBytes(noiseBytes(500, 5));
    struct Case {
        const char* what;
        FileMap files;
    };
    // Keeps volumes 0 to kept - 1 of the series; erasing a name that the map lacks does nothing.
    auto series = [](const std::string& content, std::size_t kept) {
        FileMap files = test::archiveFiles("B", "SERIES", content);
        for (std::size_t k = kept; k < 10; ++k) files.erase("B.$V" + std::to_string(k));
        return files;
    };
    // The content must stay small enough for one file, or the map would have no B.$V and the
    // lookup would add an empty one. Changes to the header are sealed again, so that the changed
    // field is what the load meets and not a wrong checksum.
    auto single = [](void (*change)(std::string&)) {
        FileMap files = test::archiveFiles("B", "ONE", entriesOfSize(3000, 2));
        change(files["B.$V"]);
        return files;
    };
    const Case cases[] = {
        {"one file", single([](std::string&) {})},
        {"no sectors", single([](std::string& v) {
             v.resize(17);
             v[14] = 0;
             test::resealHobeta(v);
         })},
        {"wrong size word", single([](std::string& v) {
             v[13] = 1;
             test::resealHobeta(v);
         })},
        {"length 0", single([](std::string& v) {
             v[11] = v[12] = 0;
             test::resealHobeta(v);
         })},
        {"no mark", single([](std::string& v) {
             v[10] = 'X';
             test::resealHobeta(v);
         })},
        {"ends inside an entry", single([](std::string& v) {
             v[11] = 100, v[12] = 0;
             test::resealHobeta(v);
         })},
        {"series", series(dataAcross, 2)},
        {"missing volume inside an entry", series(dataAcross, 1)},
        {"missing volume at an entry boundary",
         series(entriesOfSize(65280, 6) + entriesOfSize(5000, 7), 1)},
        {"entry continues past volume 9", series(pastNine.substr(0, 652800), 10)},
        {"follower without asterisks",
         [&] {
             FileMap files = series(dataAcross, 2);
             files["B.$V1"][0] = 'X';
             test::resealHobeta(files["B.$V1"]);
             return files;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(c.files);
        // Both loads get the same typed path, or the volume names in their results could not be
        // equal.
        const test::LoadResult fromFiles = test::loadArchive(dir.at("B"));
        const test::LoadResult fromMemory = loadFromMemory(dir.at("B"), c.files, "B");
        EXPECT_EQ(fromMemory.result.outcome, fromFiles.result.outcome);
        EXPECT_EQ(fromMemory.result.error, fromFiles.result.error);
        EXPECT_EQ(fromMemory.result.firstVolumeValid, fromFiles.result.firstVolumeValid);
        EXPECT_EQ(fromMemory.volume(), fromFiles.volume());
        EXPECT_EQ(fromMemory.internalName(), fromFiles.internalName());
        EXPECT_TRUE(fromMemory.content() == fromFiles.content());
        EXPECT_EQ(fromMemory.archive->mode, fromFiles.archive->mode);
    }
}

} // namespace
} // namespace vorlak

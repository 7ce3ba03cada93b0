// The image updater on images the catalogue does not describe the usual way: a .trd cut short
// after its last track, a system sector whose free pointer lags behind the files, and an .scl
// losing a file from its middle.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/image_update.h"
#include "support/disk_bytes.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

// The copy does not check bounds, so an image must fit into DiskBytes; size marks where its
// content ends.
DiskBytes toDisk(const std::string& bytes) {
    DiskBytes disk;
    std::copy(bytes.begin(), bytes.end(), disk.bytes.begin());
    disk.size = bytes.size();
    return disk;
}

std::string fromDisk(const DiskBytes& disk) {
    return {reinterpret_cast<const char*>(disk.bytes.data()), disk.size};
}

// A one-sector volume file named NEW.
struct NewFile {
    // volume.data is a view into this string, so the NewFile must stay alive, and not be copied,
    // while its volume is in use.
    std::string data = std::string(256, 'n');
    MemoryVolume volume;
    NewFile() {
        const std::string hobeta = hobetaFile("NEW", 'V', 'R' | 'K' << 8, 100, 1, data);
        // Only the 17-byte Hobeta header is taken here; the sector itself is reached through
        // volume.data.
        std::copy_n(hobeta.begin(), 17, volume.header.begin());
        volume.data = {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
    }
};

// Parses the image, drops the entries whose catalogue indices are in removed and adds NEW. result
// is filled even when the files don't fit, so callers check room.fits before they look at it.
DiskRoom update(const std::string& image, ImageFormat format, std::vector<std::uint8_t> removed,
                std::string& result) {
    // Being static, fresh still holds the previous call's image when replaceDiskFiles starts, so
    // bytes it failed to write would show up in the comparisons.
    static DiskBytes old, fresh;
    old = toDisk(image);
    ImageCatalogue catalogue;
    EXPECT_EQ(readImage(old.content(), format, catalogue).status, ImageStatus::Valid);
    NewFile file;
    const DiskRoom room = replaceDiskFiles(old, catalogue, removed, {&file.volume, 1}, fresh);
    result = fromDisk(fresh);
    return room;
}

TEST(ImageUpdate, TrdCutShortOrWithALaggingPointerKeepsEveryFile) {
    const std::vector<DiskFile> files = {{.name = "A", .data = std::string(600, 'a')},
                                         {.name = "B", .data = std::string(300, 'b')}};
    const std::string whole = trdImage(files);
    // Files take sectors 16..20; the new one goes to 21 either way.
    std::string lagging = whole;
    // Track 1, sector 3 is 1 * 16 + 3 = 19, the first sector of B: a writer that trusted this
    // pointer would overwrite B.
    lagging[TrdSystemSector + 0xE1] = 3;
    lagging[TrdSystemSector + 0xE2] = 1;
    // A takes 3 sectors (16..18) and B 2 (19..20), so the cut at 21 * 256 falls right behind B's
    // last sector.
    for (const std::string& image : {whole.substr(0, 21 * 256), lagging}) {
        std::string result;
        const DiskRoom room = update(image, ImageFormat::Trd, {}, result);
        ASSERT_TRUE(room.fits);
        // The room is counted before NEW is placed; the system sector checked below has one sector
        // less.
        EXPECT_EQ(room.sectorsFree, 2560u - 21);
        ASSERT_EQ(result.size(), TrdBytes);
        // The explicit length keeps the zero byte inside the literal. The last two bytes are
        // sector 5 of track 1: 16 + 5 = 21.
        EXPECT_EQ(result.substr(32, 16), std::string("NEW     VRK\x64\0\x01\x05\x01", 16));
        EXPECT_TRUE(result.substr(21 * 256, 256) == std::string(256, 'n'));
        EXPECT_TRUE(result.substr(0, 32) == whole.substr(0, 32));
        EXPECT_TRUE(result.substr(16 * 256, 5 * 256) == whole.substr(16 * 256, 5 * 256));
        // The next free sector is 22, that is track 1, sector 6.
        EXPECT_EQ(result[TrdSystemSector + 0xE1], 6);
        EXPECT_EQ(result[TrdSystemSector + 0xE4], 3);
        EXPECT_EQ(le16(result, TrdSystemSector + 0xE5), 2560u - 22);
        EXPECT_TRUE(result.substr(22 * 256) == std::string(TrdBytes - 22 * 256, '\0'));
    }
}

// Removed files that end the catalogue and the disk's files give their entries and sectors
// back, as TR-DOS does with the last file deleted; any other removed file is marked deleted
// and keeps its sectors. Nothing before the new file moves.
TEST(ImageUpdate, OnlyTheLastFilesGiveTheirSectorsBack) {
    // A at sectors 16..18, B at 19..20, C at 21.
    const std::vector<DiskFile> files = {{.name = "A", .data = std::string(600, 'a')},
                                         {.name = "B", .data = std::string(300, 'b')},
                                         {.name = "C", .data = std::string(256, 'c')}};
    struct Row {
        const char* what;
        std::vector<std::uint8_t> removed;
        bool bDeleted;         // B marked deleted before
        unsigned pointer;      // the system sector's first free sector, 0: right after C
        std::size_t index;     // of the new entry
        unsigned position;     // of the new file
        unsigned deleted;      // the deleted count afterwards
        std::vector<int> dead; // entries marked deleted afterwards
        unsigned keptEnd;      // the sectors of the files before it end here, unchanged
    };
    const Row rows[] = {
        {"the last file", {2}, false, 0, 2, 21, 0, {}, 21},
        {"the last two files", {1, 2}, false, 0, 1, 19, 0, {}, 19},
        {"a file before the last", {1}, false, 0, 3, 22, 1, {1}, 22},
        {"the last file and one before it", {0, 2}, false, 0, 2, 21, 1, {0}, 21},
        {"the last file after a deleted one", {2}, true, 0, 2, 21, 1, {1}, 21},
        {"the last file before sectors in use", {2}, false, 25, 3, 25, 1, {2}, 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string image = trdImage(files);
        if (row.bDeleted) {
            image[16] = 0x01;
            image[TrdSystemSector + 0xF4] = 1;
        }
        if (row.pointer != 0) {
            image[TrdSystemSector + 0xE1] = static_cast<char>(row.pointer % 16);
            image[TrdSystemSector + 0xE2] = static_cast<char>(row.pointer / 16);
        }
        std::string result;
        const DiskRoom room = update(image, ImageFormat::Trd, row.removed, result);
        ASSERT_TRUE(room.fits);
        EXPECT_EQ(room.sectorsFree, 2560u - row.position);
        EXPECT_EQ(room.entriesFree, 128u - row.index);
        std::string entry("NEW     VRK\x64\0\x01", 14);
        entry += static_cast<char>(row.position % 16);
        entry += static_cast<char>(row.position / 16);
        EXPECT_EQ(result.substr(row.index * 16, 16), entry);
        // The catalogue ends after it; an entry given back and not taken again is cleared.
        for (std::size_t i = row.index + 1; i < 3; ++i)
            EXPECT_EQ(result.substr(i * 16, 16), std::string(16, '\0')) << i;
        EXPECT_EQ(result[std::max<std::size_t>(row.index + 1, 3) * 16], '\0');
        for (std::size_t i = 0; i < std::min<std::size_t>(row.index, 3); ++i) {
            const bool dead = std::ranges::count(row.dead, static_cast<int>(i)) != 0;
            EXPECT_EQ(result[i * 16], dead ? '\x01' : image[i * 16]) << i;
            EXPECT_EQ(result.substr(i * 16 + 1, 15), image.substr(i * 16 + 1, 15)) << i;
        }
        const std::size_t keptBytes = (row.keptEnd - 16) * 256;
        EXPECT_TRUE(result.substr(0x1000, keptBytes) == image.substr(0x1000, keptBytes));
        EXPECT_TRUE(result.substr(row.position * 256, 256) == std::string(256, 'n'));
        auto at = [&](std::size_t offset) {
            return static_cast<unsigned>(
                static_cast<std::uint8_t>(result[TrdSystemSector + offset]));
        };
        EXPECT_EQ(at(0xE1), (row.position + 1) % 16);
        EXPECT_EQ(at(0xE2), (row.position + 1) / 16);
        EXPECT_EQ(at(0xE4), row.index + 1);
        EXPECT_EQ(le16(result, TrdSystemSector + 0xE5), 2560u - row.position - 1);
        EXPECT_EQ(at(0xF4), row.deleted);
    }
}

TEST(ImageUpdate, FreeSectorsFollowTheDiskType) {
    struct Row {
        char type;
        unsigned sectors; // of the disk, track 0 included
    };
    const std::vector<DiskFile> files = {{.name = "A", .data = std::string(600, 'a')}};
    for (const Row row : {Row{0x16, 2560}, Row{0x17, 1280}, Row{0x18, 1280}, Row{0x19, 640}}) {
        SCOPED_TRACE(static_cast<int>(row.type));
        std::string image = trdImage(files).substr(0, row.sectors * 256);
        // Set after the cut, so that the type byte agrees with the image's length.
        image[TrdSystemSector + 0xE3] = row.type;
        std::string result;
        const DiskRoom room = update(image, ImageFormat::Trd, {}, result);
        ASSERT_TRUE(room.fits);
        // A ends at sector 18, so 19 sectors are in use: type 0x19 leaves 640 - 19 = 621, and 620
        // once NEW is in.
        EXPECT_EQ(room.sectorsFree, row.sectors - 19);
        EXPECT_EQ(result.size(), row.sectors * 256u);
        EXPECT_EQ(le16(result, TrdSystemSector + 0xE5), row.sectors - 20);
    }
}

TEST(ImageUpdate, SclDropsTheRemovedFileAndKeepsTheOrder) {
    const DiskFile a{.name = "A", .data = "a"}, b{.name = "B", .data = "b"},
        c{.name = "C", .data = "c"};
    std::string result;
    const DiskRoom room = update(sclImage({a, b, c}), ImageFormat::Scl, {1}, result);
    ASSERT_TRUE(room.fits);
    EXPECT_EQ(room.entriesFree, 126u);
    // A and C remain with one sector each: 2544 - 2 = 2542. Unlike in a .trd, the removed file's
    // sector is free again.
    EXPECT_EQ(room.sectorsFree, 2542u);
    const DiskFile added{.name = "NEW",
                         .type = 'V',
                         .start = 'R' | 'K' << 8,
                         .length = 100,
                         .data = std::string(256, 'n')};
    EXPECT_TRUE(result == sclImage({a, c, added}));
}

} // namespace
} // namespace vorlak::test

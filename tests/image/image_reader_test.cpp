/*
 * Checks reading .trd and .scl images into one kind of catalogue, the refusal of damaged ones, and
 * what is derived from an entry: its data, its Hobeta header and its file name. Most tests build
 * an image from `ThreeFiles`, change some bytes or its length, and pass it to `readImage`, which
 * returns a check and fills the catalogue. Offsets and sizes in the expectations follow from the
 * sector counts of those three files, 27, 1 and 3, so changing the list means working them out
 * again.
 */
#include "image/image_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/disk_bytes.h"
#include "support/format_bytes.h"

namespace vorlak {
namespace {

using test::DiskFile;

// The span borrows the string's bytes, so the image must outlive it and must not be resized while
// it is in use.
std::span<const std::uint8_t> bytesOf(const std::string& image) {
    return {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
}

// The name has no terminator and keeps its padding, so it is compared as "ELITE" plus three
// spaces.
std::string nameOf(const ImageEntry& entry) {
    return std::string(entry.name.begin(), entry.name.end());
}

std::string described(const ImageCheck& check) {
    char text[120];
    describeImageCheck(check, text);
    return text;
}

// Three files, the second deleted: what both formats must give for each.
const std::vector<DiskFile> ThreeFiles = {
    {"ELITE", 'C', 32768, 6912, std::string(6912, 'e')},
    {"OLD", 'B', 10, 6, "old!!!", 0, true},
    {"boot", 'B', 300, 296, std::string(300, 'b'), 3},
};

TEST(ImageReader, TrdCatalogueGivesFieldsPositionsAndSpans) {
    const std::string image = test::trdImage(ThreeFiles);
    ImageCatalogue catalogue;
    const ImageCheck check = readImage(bytesOf(image), ImageFormat::Trd, catalogue);
    ASSERT_EQ(check.status, ImageStatus::Valid) << described(check);
    EXPECT_EQ(catalogue.diskType, 0x16);
    // The full image is 655360 bytes, or 2560 sectors; the 16 of track 0 hold the catalogue and
    // system sector, leaving 2544.
    EXPECT_EQ(catalogue.dataSectors, 2544u);
    ASSERT_EQ(catalogue.count, 3u);

    const ImageEntry& elite = catalogue.entries[0];
    EXPECT_EQ(nameOf(elite), "ELITE   ");
    EXPECT_EQ(elite.type, 'C');
    EXPECT_EQ(elite.start, 32768);
    EXPECT_EQ(elite.length, 6912);
    // 6912 / 256 = 27 sectors exactly.
    EXPECT_EQ(elite.sectors, 27);
    EXPECT_EQ(elite.firstTrack, 1);
    EXPECT_EQ(elite.firstSector, 0);
    EXPECT_FALSE(elite.deleted);
    // Track 1, sector 0 is 16 sectors in: 16 * 256 = 4096.
    EXPECT_EQ(elite.dataOffset, 4096u);
    EXPECT_EQ(elite.dataSize, 27u * 256);

    // A deleted file stays in the catalogue and keeps its sectors, so the file after it does not
    // move up.
    EXPECT_TRUE(catalogue.entries[1].deleted);
    const ImageEntry& boot = catalogue.entries[2];
    // 16 + 27 + 1 sectors in: track 2, sector 12.
    EXPECT_EQ(boot.firstTrack, 2);
    EXPECT_EQ(boot.firstSector, 12);
    EXPECT_EQ(boot.dataOffset, 44u * 256);
    const auto data = imageEntryData(bytesOf(image), boot);
    // The data covers whole sectors, not the length field: boot has length 296 but three sectors,
    // so all 768 bytes are given. The 300 bytes written come first, then zero filling.
    ASSERT_EQ(data.size(), 3u * 256);
    EXPECT_EQ(data[0], 'b');
    EXPECT_EQ(data[299], 'b');
    EXPECT_EQ(data[300], 0);
}

TEST(ImageReader, SclCatalogueGivesTheSameEntriesInSequence) {
    const std::string image = test::sclImage(ThreeFiles);
    ImageCatalogue catalogue;
    const ImageCheck check = readImage(bytesOf(image), ImageFormat::Scl, catalogue);
    ASSERT_EQ(check.status, ImageStatus::Valid) << described(check);
    ASSERT_EQ(catalogue.count, 3u);
    // An 8-byte signature and the file count make 9 bytes, followed by a 14-byte header per file:
    // 9 + 42 = 51. The headers hold no positions, so each file's offset comes from adding up the
    // sectors of those before it.
    const std::size_t dataStart = 9 + 3 * 14;
    EXPECT_EQ(catalogue.entries[0].dataOffset, dataStart);
    EXPECT_EQ(catalogue.entries[1].dataOffset, dataStart + 27 * 256);
    EXPECT_EQ(catalogue.entries[2].dataOffset, dataStart + 28 * 256);
    EXPECT_EQ(catalogue.entries[2].sectors, 3);
    // A .scl has no deleted files: the 0x01 is the name's own byte.
    EXPECT_FALSE(catalogue.entries[1].deleted);
    EXPECT_EQ(imageEntryData(bytesOf(image), catalogue.entries[1])[0], 'o');
}

TEST(ImageReader, TrdEndsAtTheFirstZeroNameAndMayBeCutShort) {
    std::string image = test::trdImage(ThreeFiles);
    // Entries are 16 bytes, so this is the first name byte of the third.
    image[16 * 2] = '\0'; // the third entry ends the catalogue
    ImageCatalogue catalogue;
    ASSERT_EQ(readImage(bytesOf(image), ImageFormat::Trd, catalogue).status, ImageStatus::Valid);
    EXPECT_EQ(catalogue.count, 2u);

    // Cut right after the last file's sectors: still whole.
    image = test::trdImage(ThreeFiles).substr(0, 47 * 256);
    ASSERT_EQ(readImage(bytesOf(image), ImageFormat::Trd, catalogue).status, ImageStatus::Valid);
    EXPECT_EQ(catalogue.count, 3u);
    // An empty disk: no entries.
    image = test::trdImage({});
    ASSERT_EQ(readImage(bytesOf(image), ImageFormat::Trd, catalogue).status, ImageStatus::Valid);
    // The same catalogue held three entries before this read, so zero also shows that each read
    // starts the count again.
    EXPECT_EQ(catalogue.count, 0u);
}

TEST(ImageReader, DamagedImagesAreRefusedWithWhatIsWrong) {
    constexpr ImageFormat Trd = ImageFormat::Trd;
    constexpr ImageFormat Scl = ImageFormat::Scl;
    struct Case {
        ImageFormat format;
        const char* what;
        void (*damage)(std::string&);
        ImageStatus status;
        const char* text;
    };
    // Entry n starts at 16 * (n - 1) in a .trd, with its first sector at byte 14 and its first
    // track at byte 15; messages number entries from 1. Tracks run from 0 to 159 on this disk, so
    // 160 is the first one outside. A .scl needs 9 bytes, 14 per file and a 4-byte sum: 13 with no
    // files and 55 with three. With its 31 data sectors the undamaged .scl is 9 + 42 + 7936 + 4 =
    // 7991 bytes, and one more announced sector asks for 8247.
    const Case cases[] = {
        {Trd, "no system sector", [](std::string& i) { i.resize(0x8FF); }, ImageStatus::TooShort,
         "too short (2303 bytes, at least 2304 needed)"},
        {Trd, "no TR-DOS id", [](std::string& i) { i[0x8E7] = 0x11; }, ImageStatus::BadSignature,
         "no TR-DOS id in its system sector"},
        {Trd, "unknown disk type", [](std::string& i) { i[0x8E3] = 0x20; },
         ImageStatus::BadDiskType, "unknown disk type 0x20"},
        {Trd, "longer than a 40-track one-sided disk", [](std::string& i) { i[0x8E3] = 0x19; },
         ImageStatus::TooLong, "longer than its disk (655360 bytes, at most 163840)"},
        {Trd, "longer than any disk", [](std::string& i) { i += '\0'; }, ImageStatus::TooLong,
         "longer than its disk (655361 bytes, at most 655360)"},
        {Trd, "sector 16", [](std::string& i) { i[16 + 14] = 16; }, ImageStatus::EntryOutside,
         "catalogue entry 2 points outside the disk"},
        {Trd, "track 0", [](std::string& i) { i[15] = 0; }, ImageStatus::EntryOutside,
         "catalogue entry 1 points outside the disk"},
        {Trd, "past the disk", [](std::string& i) { i[32 + 15] = static_cast<char>(160); },
         ImageStatus::EntryOutside, "catalogue entry 3 points outside the disk"},
        {Trd, "past the bytes present", [](std::string& i) { i.resize(47 * 256 - 1); },
         ImageStatus::EntryOutside, "catalogue entry 3 points outside the disk"},
        {Trd, "a deleted file past the disk", [](std::string& i) { i[16 + 15] = '\xff'; },
         ImageStatus::EntryOutside, "catalogue entry 2 points outside the disk"},
        {Scl, "nothing but the signature", [](std::string& i) { i.resize(12); },
         ImageStatus::TooShort, "too short (12 bytes, at least 13 needed)"},
        {Scl, "headers cut", [](std::string& i) { i.resize(40); }, ImageStatus::TooShort,
         "too short (40 bytes, at least 55 needed)"},
        {Scl, "signature", [](std::string& i) { i[0] = 's'; }, ImageStatus::BadSignature,
         "no SINCLAIR signature"},
        {Scl, "129 files", [](std::string& i) { i[8] = '\x81'; }, ImageStatus::TooManyFiles,
         "129 files, at most 128"},
        {Scl, "a sector more announced", [](std::string& i) { i[9 + 13]++; },
         ImageStatus::SizeMismatch, "7991 bytes, its catalogue needs 8247"},
        {Scl, "a byte too many", [](std::string& i) { i += '\0'; }, ImageStatus::SizeMismatch,
         "7992 bytes, its catalogue needs 7991"},
        {Scl, "more sectors than a disk has",
         [](std::string& i) {
             // Replaces the image altogether: 9 * 255 + 250 = 2545 sectors, one above the 2544 a
             // disk has for files. The size is 9 + 140 + 2545 * 256 + 4 = 651673, and the limit is
             // 256 less.
             std::vector<DiskFile> files(10, DiskFile{"F", 'C', 0, 0, "", 255});
             files.back().sectors = 250; // 2545 in all
             i = test::sclImage(files);
         },
         ImageStatus::TooLong, "longer than its disk (651673 bytes, at most 651417)"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh image, so no damage carries over to the next.
        std::string image =
            c.format == Trd ? test::trdImage(ThreeFiles) : test::sclImage(ThreeFiles);
        c.damage(image);
        ImageCatalogue catalogue;
        const ImageCheck check = readImage(bytesOf(image), c.format, catalogue);
        EXPECT_EQ(check.status, c.status) << c.what;
        EXPECT_EQ(described(check), c.text) << c.what;
        // A refused image gives no entries, even when the fault lies in a later entry and those
        // before it were sound.
        EXPECT_EQ(catalogue.count, 0u) << c.what;
    }
}

// A wrong sum is reported but, unlike the other failures, leaves the entries usable.
TEST(ImageReader, SclWithABadSumKeepsItsWholeCatalogue) {
    std::string image = test::sclImage(ThreeFiles);
    // The first data byte is 'e', 0x65, and becomes 0x64, so the computed sum drops by one while
    // the stored one stays.
    image[9 + 3 * 14] ^= 1; // one data byte: the sum is one off
    ImageCatalogue catalogue;
    const ImageCheck check = readImage(bytesOf(image), ImageFormat::Scl, catalogue);
    EXPECT_EQ(check.status, ImageStatus::BadChecksum);
    // `found` is the sum stored in the image and `expected` the one computed from its bytes.
    EXPECT_EQ(check.found, check.expected + 1);
    EXPECT_EQ(catalogue.count, 3u);
    char text[80];
    std::snprintf(text, sizeof text, "bad checksum (0x%08X stored, 0x%08X computed)",
                  static_cast<unsigned>(check.found), static_cast<unsigned>(check.expected));
    EXPECT_EQ(described(check), text);

    // An empty .scl is a well-formed empty disk.
    image = test::sclImage({});
    EXPECT_EQ(readImage(bytesOf(image), ImageFormat::Scl, catalogue).status, ImageStatus::Valid);
    EXPECT_EQ(catalogue.count, 0u);
}

TEST(ImageReader, EntryReadsAsAHobetaFile) {
    ImageEntry entry;
    entry.name = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    entry.type = 'C';
    entry.start = 0x8000;
    entry.length = 0x1B00;
    entry.sectors = 27;
    const HobetaHeader header = imageEntryHobetaHeader(entry);
    // The helper gets no data, and only the 17 header bytes are compared: 15 of fields and 2 of
    // checksum.
    const std::string expected =
        test::hobetaFile("ABCDEFGH", 'C', 0x8000, 0x1B00, 27, "").substr(0, 17);
    EXPECT_EQ(std::string(header.begin(), header.end()), expected);
    // The 15 field bytes add up to 797, and 797 * 257 + 105 = 204934, whose low 16 bits are
    // 0x2086. It is stored low byte first.
    EXPECT_EQ(header[15], 0x86); // the checksum's worked value 0x2086
    EXPECT_EQ(header[16], 0x20);
}

TEST(ImageReader, EntryFileNames) {
    struct Case {
        std::string name;
        std::uint8_t type;
        const char* file;
    };
    // Padding at the end is dropped but inner spaces stay, and case is kept. A slash or zero byte
    // becomes '_' in the name and in the type alike. The explicit length 8 keeps the zero byte
    // from ending the string early.
    const Case cases[] = {
        {"ELITE   ", 'C', "ELITE.$C"},
        {"ram7    ", 'c', "ram7.$c"},
        {"12345678", '1', "12345678.$1"},
        {"A B     ", 'B', "A B.$B"},
        {std::string("a/b\0c   ", 8), 0, "a_b_c.$_"},
        {"        ", 'B', ".$B"},
        {"x/      ", '/', "x_.$_"},
    };
    for (const Case& c : cases) {
        ImageEntry entry;
        // The copy is bounded by the source alone, so each case name must be exactly eight
        // characters.
        std::copy(c.name.begin(), c.name.end(), entry.name.begin());
        entry.type = c.type;
        char text[ImageEntryFileNameSize];
        const std::size_t length = imageEntryFileName(entry, text);
        EXPECT_STREQ(text, c.file);
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(length, std::strlen(c.file));
    }
}

TEST(ImageReader, FormatFromTheExtension) {
    struct Case {
        const char* name;
        bool image;
        ImageFormat format;
    };
    // The extension matches in either case and needs its dot, and a name that is nothing but the
    // extension counts. In the rows with false, the format is only a filler.
    const Case cases[] = {
        {"a.trd", true, ImageFormat::Trd},  {"disks/A.TRD", true, ImageFormat::Trd},
        {"x.Scl", true, ImageFormat::Scl},  {".scl", true, ImageFormat::Scl},
        {"trd", false, ImageFormat::Trd},   {"a.trdx", false, ImageFormat::Trd},
        {"a_trd", false, ImageFormat::Trd}, {"a.$C", false, ImageFormat::Trd},
    };
    for (const Case& c : cases) {
        ImageFormat format = ImageFormat::Trd;
        EXPECT_EQ(imageFormatOfName(c.name, format), c.image) << c.name;
        // The format is checked only for names taken as images. It starts as Trd, so the Scl rows
        // are the ones that show it being set.
        if (c.image) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }
}

} // namespace
} // namespace vorlak

// The boot files placed in disk images built by the test: added behind the last file, refreshed
// where they are, an old copy of another size replaced, a disk's own boot kept, a full disk.
#include <gtest/gtest.h>

#include <memory>

#include "boot/boot_files.h"
#include "support/disk_bytes.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

struct Placing {
    std::unique_ptr<DiskBytes> disk = std::make_unique<DiskBytes>();
    std::unique_ptr<DiskBytes> result = std::make_unique<DiskBytes>();
    BootFiles files;
    ImageFormat format = ImageFormat::Trd;

    explicit Placing(const std::string& image, ImageFormat f = ImageFormat::Trd) : format(f) {
        EXPECT_TRUE(makeBootFiles(files));
        std::copy(image.begin(), image.end(), disk->bytes.begin());
        disk->size = image.size();
    }
    BootPlacement place() { return placeBootFiles(*disk, format, files, *result); }
    std::string out() const {
        return {reinterpret_cast<const char*>(result->bytes.data()), result->size};
    }
};

std::string programBytes(const BootFiles& files) {
    return {reinterpret_cast<const char*>(files.programSectors.data()),
            files.program.sectors * 256u};
}
std::string codeBytes(const BootFiles& files) {
    return {reinterpret_cast<const char*>(files.codeSectors.data()), files.code.sectors * 256u};
}

// Entry i of a .trd: its 14 catalogue bytes and its sectors.
std::string trdFields(const std::string& trd, std::size_t i) {
    return trd.substr(i * 16, 14);
}
std::string trdData(const std::string& trd, std::size_t i) {
    const unsigned at = static_cast<std::uint8_t>(trd[i * 16 + 15]) * 16u +
                        static_cast<std::uint8_t>(trd[i * 16 + 14]);
    return trd.substr(at * 256u, static_cast<std::uint8_t>(trd[i * 16 + 13]) * 256u);
}

const DiskFile Loader{"LOADER", 'B', 20, 20, "10 RANDOMIZE USR 32768"};
const DiskFile Game{"GAME", 'C', 32768, 600, std::string(600, 'g')};

TEST(BootPlace, AddsTheThreeFilesBehindTheLastAndMovesNothing) {
    const std::string before = trdImage({Loader, Game});
    Placing p(before);
    const BootPlacement placed = p.place();
    ASSERT_EQ(placed.outcome, BootPlaceOutcome::Placed);
    EXPECT_TRUE(placed.changed);
    EXPECT_FALSE(placed.bootKept);
    const std::string after = p.out();
    // The old files' entries and sectors as they were.
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
    EXPECT_EQ(after.substr(4096, 4 * 256), before.substr(4096, 4 * 256));
    const unsigned bootSectors = p.files.program.sectors;
    const unsigned codeSectors = p.files.code.sectors;
    const std::string expected[] = {std::string("boot    B", 9), std::string("unvorlakB", 9),
                                    std::string("unvorlakC", 9)};
    unsigned next = 16 + 4;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string entry = after.substr((2 + i) * 16, 16);
        EXPECT_EQ(entry.substr(0, 9), expected[i]);
        EXPECT_EQ(static_cast<std::uint8_t>(entry[15]) * 16u + static_cast<std::uint8_t>(entry[14]),
                  next);
        next += i < 2 ? bootSectors : codeSectors;
    }
    EXPECT_EQ(trdData(after, 2), programBytes(p.files));
    EXPECT_EQ(trdData(after, 3), programBytes(p.files));
    EXPECT_EQ(trdData(after, 4), codeBytes(p.files));
    EXPECT_EQ(le16(trdFields(after, 4), 9), kUnpackerStart);
    // The system sector as TR-DOS keeps it: first free sector, files, free sectors.
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x8E1]) +
                  16u * static_cast<std::uint8_t>(after[0x8E2]),
              next);
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x8E4]), 5u);
    EXPECT_EQ(le16(after, 0x8E5), 2560u - next);
    EXPECT_EQ(after.size(), before.size());
}

TEST(BootPlace, ARefreshOfTheSameFilesChangesNoByte) {
    for (const ImageFormat format : {ImageFormat::Trd, ImageFormat::Scl}) {
        const std::string empty =
            format == ImageFormat::Trd ? trdImage({Loader}) : sclImage({Loader});
        Placing first(empty, format);
        ASSERT_EQ(first.place().outcome, BootPlaceOutcome::Placed);
        Placing second(first.out(), format);
        const BootPlacement again = second.place();
        ASSERT_EQ(again.outcome, BootPlaceOutcome::Placed);
        EXPECT_FALSE(again.changed);
        EXPECT_EQ(second.out(), first.out());
    }
}

TEST(BootPlace, OldCopiesAreRefreshedInPlaceOrReplacedBySize) {
    // Our files from an older run: the program and the unpacker at their present sizes but with
    // other bytes, and the BASIC "unvorlak" one sector longer than it is now.
    BootFiles now;
    ASSERT_TRUE(makeBootFiles(now));
    const std::string oldProgram = std::string("\0\x0a", 2) +
                                   static_cast<char>(BootProgramMark.size() + 2) +
                                   std::string("\0\xEA", 2) + std::string(BootProgramMark) + "\r";
    const DiskFile boot{"boot", 'B', 1, 1, oldProgram, now.program.sectors};
    const DiskFile basic{"unvorlak", 'B', 1, 1, oldProgram, now.program.sectors + 1u};
    const DiskFile code{"unvorlak", 'C', kUnpackerStart, 3, "old", now.code.sectors};
    for (const ImageFormat format : {ImageFormat::Trd, ImageFormat::Scl}) {
        SCOPED_TRACE(format == ImageFormat::Trd ? ".trd" : ".scl");
        const std::vector<DiskFile> files = {Loader, boot, basic, code, Game};
        Placing p(format == ImageFormat::Trd ? trdImage(files) : sclImage(files), format);
        const BootPlacement placed = p.place();
        ASSERT_EQ(placed.outcome, BootPlaceOutcome::Placed);
        EXPECT_FALSE(placed.bootKept);
        const std::string after = p.out();
        if (format == ImageFormat::Trd) {
            const std::string before = trdImage(files);
            // boot and the CODE file in their old places with the new bytes; the old BASIC
            // unvorlak marked deleted, its sectors kept, the new one behind GAME.
            EXPECT_EQ(trdData(after, 1), programBytes(p.files));
            EXPECT_EQ(le16(trdFields(after, 1), 11), p.files.program.length);
            EXPECT_EQ(static_cast<std::uint8_t>(after[2 * 16]), 0x01);
            EXPECT_EQ(after.substr(2 * 16 + 1, 15), before.substr(2 * 16 + 1, 15));
            EXPECT_EQ(trdData(after, 3), codeBytes(p.files));
            EXPECT_EQ(trdFields(after, 4), trdFields(before, 4));
            EXPECT_EQ(trdData(after, 4), trdData(before, 4));
            EXPECT_EQ(trdFields(after, 5).substr(0, 9), std::string("unvorlakB", 9));
            EXPECT_EQ(trdData(after, 5), programBytes(p.files));
            EXPECT_EQ(static_cast<std::uint8_t>(after[0x8E4]), 6u);
            EXPECT_EQ(static_cast<std::uint8_t>(after[0x8F4]), 1u);
        } else {
            // The old BASIC unvorlak dropped, the others in order, the new one last.
            ASSERT_EQ(static_cast<std::uint8_t>(after[8]), 5u);
            const std::string names[] = {"LOADER  B", "boot    B", "unvorlakC", "GAME    C",
                                         "unvorlakB"};
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(after.substr(9 + 14 * i, 9), names[i]) << i;
            }
            EXPECT_EQ(le32(after, after.size() - 4), sclByteSum(after, after.size() - 4));
        }
    }
}

TEST(BootPlace, KeepsABootOfTheDisksOwn) {
    const DiskFile theirs{"boot", 'B', 9, 9, std::string("\0\x0a\x05\0\xF7\"x\"\r", 9)};
    const std::string before = trdImage({theirs, Game});
    Placing p(before);
    const BootPlacement placed = p.place();
    ASSERT_EQ(placed.outcome, BootPlaceOutcome::Placed);
    EXPECT_TRUE(placed.bootKept);
    const std::string after = p.out();
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
    EXPECT_EQ(trdData(after, 0), trdData(before, 0));
    EXPECT_EQ(trdFields(after, 2).substr(0, 9), std::string("unvorlakB", 9));
    EXPECT_EQ(trdFields(after, 3).substr(0, 9), std::string("unvorlakC", 9));
    EXPECT_EQ(after[4 * 16], '\0');
    // A deleted boot of ours, or a "boot" of another type, is no boot program: ours is added.
    DiskFile deleted = theirs;
    deleted.deleted = true;
    const DiskFile code{"boot", 'C', 0, 3, "abc"};
    Placing q(trdImage({deleted, code}));
    ASSERT_EQ(q.place().outcome, BootPlaceOutcome::Placed);
    EXPECT_EQ(trdFields(q.out(), 2).substr(0, 9), std::string("boot    B", 9));
}

TEST(BootPlace, EveryCopyButTheOneRefreshedGoes) {
    // Two copies of the unpacker, the first of another size: both go, the new one is the one
    // TR-DOS finds. A boot of ours followed by one of the disk's own: both stay.
    BootFiles now;
    ASSERT_TRUE(makeBootFiles(now));
    const DiskFile code1{"unvorlak", 'C', kUnpackerStart, 3, "one", now.code.sectors + 1u};
    const DiskFile code2{"unvorlak", 'C', kUnpackerStart, 3, "two", now.code.sectors};
    const std::string ours = std::string("\0\x0a", 2) +
                             static_cast<char>(BootProgramMark.size() + 2) +
                             std::string("\0\xEA", 2) + std::string(BootProgramMark) + "\r";
    const DiskFile oldBoot{"boot", 'B', 1, 1, ours};
    const DiskFile theirBoot{"boot", 'B', 9, 9, std::string("\0\x0a\x05\0\xF7\"x\"\r", 9)};
    const std::string before = trdImage({code1, oldBoot, Game, code2, theirBoot});
    Placing p(before);
    const BootPlacement placed = p.place();
    ASSERT_EQ(placed.outcome, BootPlaceOutcome::Placed);
    EXPECT_TRUE(placed.bootKept);
    const std::string after = p.out();
    EXPECT_EQ(static_cast<std::uint8_t>(after[0]), 0x01);
    EXPECT_EQ(static_cast<std::uint8_t>(after[3 * 16]), 0x01);
    EXPECT_EQ(after.substr(16, 32), before.substr(16, 32)); // both boots, GAME
    EXPECT_EQ(after.substr(4 * 16, 16), before.substr(4 * 16, 16));
    EXPECT_EQ(trdFields(after, 5).substr(0, 9), std::string("unvorlakB", 9));
    EXPECT_EQ(trdFields(after, 6).substr(0, 9), std::string("unvorlakC", 9));
    EXPECT_EQ(trdData(after, 6), codeBytes(p.files));
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x8F4]), 2u);
}

TEST(BootPlace, AFullDiskIsLeftAlone) {
    // A file that takes all but one sector of the disk, then a catalogue with two entries left.
    const DiskFile big{"BIG", 'C', 0, 0, std::string(2543 * 256, 'b')};
    std::vector<DiskFile> many(126, DiskFile{"F", 'C', 0, 1, "f"});
    for (const std::vector<DiskFile>& files : {std::vector<DiskFile>{big}, many}) {
        Placing p(trdImage(files));
        std::fill(p.result->bytes.begin(), p.result->bytes.begin() + 16, 0xEE);
        const BootPlacement placed = p.place();
        EXPECT_EQ(placed.outcome, BootPlaceOutcome::NoRoom);
        EXPECT_EQ(placed.room.entriesNeeded, 3u);
        EXPECT_EQ(p.result->bytes[0], 0xEE);
    }
}

TEST(BootPlace, RefusesADamagedImage) {
    std::string trd = trdImage({Game});
    trd[0x8E7] = 0; // no TR-DOS id
    Placing p(trd);
    EXPECT_EQ(p.place().outcome, BootPlaceOutcome::BadImage);
}

} // namespace
} // namespace vorlak::test

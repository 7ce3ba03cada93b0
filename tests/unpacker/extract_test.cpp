// The unpacker's disk extraction (start+3 and start+6) on .trd images that vorlak wrote, with
// the rig's stand-in for the TR-DOS sector calls: afterwards every entry is a file of the disk
// equal to what unvorlak extracts, the system sector is what TR-DOS keeps, and nothing else of
// the disk changed; a full disk, a damaged entry, a series and a disk without an archive each
// give their outcome.
#include "support/e2e.h"
#include "unpacker/unpacker_code.h"
#include "unpacker/z80_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vorlak {
namespace {

using test::FileMap;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t Sector = 256;
constexpr std::size_t System = 8 * Sector;
constexpr std::size_t FreeSector = System + 225, FreeTrack = System + 226, FileCount = System + 228,
                      FreeCount = System + 229;

unsigned le16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
void putLe16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
unsigned firstFree(const Bytes& disk) {
    return disk[FreeTrack] * 16u + disk[FreeSector];
}

std::string text(std::size_t n, unsigned seed) {
    static const char* const words[] = {"the ", "disk ", "sector ", "of ", "TR-DOS ", "file ",
                                        "and ", "a ",    "window ", "\n",  "LOAD ",   "CODE "};
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < n) out += words[random() % 12];
    out.resize(n);
    return out;
}
std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Writes the files into dir, packs them with vorlak into disk.trd/GAMES and returns the image.
Bytes vorlakDisk(const TempDir& dir, const FileMap& files) {
    dir.writeAll(files);
    std::vector<std::string> args = {"disk.trd/GAMES"};
    for (const auto& [name, bytes] : files) args.push_back(name);
    const test::RunResult run = test::runBinary(test::vorlakBinary(), dir, args);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string image = dir.read("disk.trd");
    return Bytes(image.begin(), image.end());
}

// Adds a file to a .trd the way TR-DOS does: its sectors at the first free one, its catalogue
// entry after the last, the system sector's counts.
void addFile(Bytes& disk, const std::string& name8, char type, unsigned start, const Bytes& data,
             unsigned sectors) {
    const unsigned first = firstFree(disk);
    std::copy(data.begin(), data.end(), disk.begin() + first * Sector);
    const std::size_t slot = disk[FileCount] * 16u;
    std::copy(name8.begin(), name8.end(), disk.begin() + slot);
    disk[slot + 8] = static_cast<std::uint8_t>(type);
    putLe16(disk, slot + 9, start);
    putLe16(disk, slot + 11, static_cast<unsigned>(std::min<std::size_t>(data.size(), 65535)));
    disk[slot + 13] = static_cast<std::uint8_t>(sectors);
    disk[slot + 14] = static_cast<std::uint8_t>(first % 16);
    disk[slot + 15] = static_cast<std::uint8_t>(first / 16);
    disk[FreeSector] = static_cast<std::uint8_t>((first + sectors) % 16);
    disk[FreeTrack] = static_cast<std::uint8_t>((first + sectors) / 16);
    disk[FileCount]++;
    putLe16(disk, FreeCount, le16(disk, FreeCount) - sectors);
}

// The unpacker's CODE file on the disk, as vorlak -boot puts it there for users.
void addCodeFile(Bytes& disk) {
    const std::span<const std::uint8_t> code = unpackerCode();
    addFile(disk, "unvorlak", 'C', kUnpackerStart, Bytes(code.begin(), code.end()),
            static_cast<unsigned>((code.size() + 255) / 256));
}

struct Extraction {
    test::Z80Outcome outcome;
    std::uint8_t outcomeByte = 0;
};

Extraction extract(Bytes& disk, std::uint16_t entry = kUnpackerExtract) {
    auto rig = std::make_unique<test::Z80Rig>();
    rig->disk = disk;
    rig->writable = {{kUnpackerWorkStart, kUnpackerStart},
                     {kUnpackerOutcome, kUnpackerOutcome + 1u}};
    rig->memory[kUnpackerOutcome] = 0xEE;
    Extraction out;
    out.outcome = rig->call(entry, {}, 2'000'000'000ull);
    EXPECT_EQ(out.outcome.fault, "");
    EXPECT_TRUE(out.outcome.returned);
    EXPECT_EQ(out.outcome.registers.hlShadow, test::Z80Registers{}.hlShadow);
    out.outcomeByte = rig->memory[kUnpackerOutcome];
    disk = rig->disk;
    return out;
}

// unvorlak's Hobeta files of the disk's archive.
std::vector<std::string> unvorlakFiles(const TempDir& dir, const Bytes& disk) {
    dir.write("check.trd", std::string(disk.begin(), disk.end()));
    const test::RunResult run = test::runUnvorlak(dir, {"-q", "-d", "out", "check.trd"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> hobeta;
    for (const auto& [name, bytes] : dir.files()) {
        if (name.rfind("out/", 0) == 0) hobeta.push_back(bytes);
    }
    return hobeta;
}

// Checks the disk after an extraction that wrote `written` of unvorlak's files of `before`'s
// archive (the others named in `absent`), against the disk before.
void expectExtracted(const Bytes& before, const Bytes& after, const std::vector<std::string>& files,
                     std::size_t written) {
    const unsigned oldCount = before[FileCount];
    ASSERT_EQ(after[FileCount], oldCount + written);
    unsigned sectors = 0;
    std::size_t found = 0;
    for (unsigned i = oldCount; i < after[FileCount]; ++i) {
        const std::size_t slot = i * 16u;
        const unsigned at = after[slot + 15] * 16u + after[slot + 14];
        EXPECT_EQ(at, firstFree(before) + sectors) << "file " << i << " is not laid after the last";
        sectors += after[slot + 13];
        for (const std::string& hobeta : files) {
            const Bytes h(hobeta.begin(), hobeta.end());
            if (!std::equal(h.begin(), h.begin() + 13, after.begin() + slot) ||
                h[14] != after[slot + 13]) {
                continue;
            }
            ++found;
            EXPECT_TRUE(std::equal(h.begin() + 17, h.end(), after.begin() + at * Sector))
                << "the data of file " << i << " differ";
        }
    }
    EXPECT_EQ(found, written) << "files whose fields match none of unvorlak's";
    // The system sector as TR-DOS keeps it; nothing else of the disk changed.
    Bytes expected = before;
    const unsigned next = firstFree(before) + sectors;
    expected[FreeSector] = static_cast<std::uint8_t>(next % 16);
    expected[FreeTrack] = static_cast<std::uint8_t>(next / 16);
    expected[FileCount] = static_cast<std::uint8_t>(oldCount + written);
    putLe16(expected, FreeCount, le16(before, FreeCount) - sectors);
    std::copy(after.begin() + oldCount * 16, after.begin() + (oldCount + written) * 16,
              expected.begin() + oldCount * 16);
    std::copy(after.begin() + firstFree(before) * Sector, after.begin() + next * Sector,
              expected.begin() + firstFree(before) * Sector);
    // Sectors past the new files may hold what a failed entry left in free space.
    std::copy(after.begin() + next * Sector, after.end(), expected.begin() + next * Sector);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < next * Sector; ++i) differ += expected[i] != after[i];
    EXPECT_EQ(differ, 0u) << "bytes changed outside the new files and the system sector";
}

TEST(UnpackerExtract, EveryEntryBecomesAFile) {
    TempDir dir;
    const FileMap files = {
        {"story.txt", text(40000, 1)}, // 8K mode, runs across many window slides
        {"small.txt", text(3000, 2)},  // 4K modes
        {"noise.bin", noise(2500, 3)}, // stored
        {"big.txt", text(65280, 4)},   // the largest entry
        {"odd.bin", noise(300, 5) + text(1, 6)},
    };
    Bytes disk = vorlakDisk(dir, files);
    addCodeFile(disk);
    const Bytes before = disk;
    const std::vector<std::string> expected = unvorlakFiles(dir, before);
    ASSERT_EQ(expected.size(), files.size());
    const Extraction run = extract(disk);
    EXPECT_EQ(run.outcome.a(), kUnpackerDone);
    EXPECT_EQ(run.outcome.registers.bc, files.size());
    expectExtracted(before, disk, expected, files.size());
    RecordProperty("tstates", std::to_string(run.outcome.tstates));

    // A second run finds every name on the disk and leaves it alone.
    const Bytes once = disk;
    const Extraction again = extract(disk, kUnpackerExtractForBasic);
    EXPECT_EQ(again.outcome.a(), kUnpackerDone);
    EXPECT_EQ(again.outcomeByte, kUnpackerDone);
    EXPECT_EQ(again.outcome.registers.bc, 0);
    EXPECT_TRUE(disk == once);
}

// What a user gets: vorlak -boot writes the archive, the boot program and the CODE file; the
// CODE file on the disk, loaded where its start field says, unpacks the disk's archive.
TEST(UnpackerExtract, TheDiskThatVorlakBootWroteUnpacksItself) {
    TempDir dir;
    const FileMap files = {{"story.txt", text(12000, 7)}, {"noise.bin", noise(700, 8)}};
    dir.writeAll(files);
    const test::RunResult run = test::runBinary(
        test::vorlakBinary(), dir, {"-boot", "disk.trd/GAMES", "story.txt", "noise.bin"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string image = dir.read("disk.trd");
    Bytes disk(image.begin(), image.end());

    // The CODE file the run wrote is the one the rig runs.
    const std::span<const std::uint8_t> code = unpackerCode();
    bool codeFound = false;
    for (unsigned i = 0; i < disk[FileCount]; ++i) {
        const std::size_t slot = i * 16u;
        if (!std::equal(disk.begin() + slot, disk.begin() + slot + 8, "unvorlak") ||
            disk[slot + 8] != 'C') {
            continue;
        }
        codeFound = true;
        EXPECT_EQ(le16(disk, slot + 9), kUnpackerStart);
        EXPECT_EQ(le16(disk, slot + 11), code.size());
        const std::size_t at = (disk[slot + 15] * 16u + disk[slot + 14]) * Sector;
        EXPECT_TRUE(std::equal(code.begin(), code.end(), disk.begin() + at));
    }
    ASSERT_TRUE(codeFound);

    const Bytes before = disk;
    const std::vector<std::string> expected = unvorlakFiles(dir, before);
    ASSERT_EQ(expected.size(), files.size());
    const Extraction extracted = extract(disk, kUnpackerExtractForBasic);
    EXPECT_EQ(extracted.outcomeByte, kUnpackerDone);
    EXPECT_EQ(extracted.outcome.registers.bc, files.size());
    expectExtracted(before, disk, expected, files.size());
}

// A plain file typed B holds its length, not start + 4 bytes, and here both sizes decode to the
// stored CRC (four FF bytes take the running CRC to zero, and zeros keep it there). The disk
// must get the file unvorlak extracts, whichever reading the unpacker settles on.
TEST(UnpackerExtract, ABasicTypedFileWhoseShortReadingAlsoChecks) {
    TempDir dir;
    // The file before it leaves its bytes in the window, so a short reading shows.
    const FileMap files = {{"A.txt", text(3000, 11)},
                           {"X.BIN", std::string(4, '\xFF') + std::string(39, '\0')}};
    Bytes disk = vorlakDisk(dir, files);
    addCodeFile(disk);
    const Bytes before = disk;
    const std::vector<std::string> expected = unvorlakFiles(dir, before);
    ASSERT_EQ(expected.size(), 2u);
    const Extraction run = extract(disk);
    EXPECT_EQ(run.outcome.a(), kUnpackerDone);
    expectExtracted(before, disk, expected, 2);
}

TEST(UnpackerExtract, SeriesOverVolumes) {
    TempDir dir;
    // Stored data past one volume's 65280 bytes: the second entry runs on into volume 1.
    const FileMap files = {{"a.bin", noise(40000, 7)}, {"b.bin", noise(40000, 8)}};
    Bytes disk = vorlakDisk(dir, files);
    ASSERT_EQ(disk[16], '*') << "vorlak wrote no second volume";
    addCodeFile(disk);
    const Bytes before = disk;
    const std::vector<std::string> expected = unvorlakFiles(dir, before);
    const Extraction run = extract(disk, kUnpackerExtractForBasic);
    EXPECT_EQ(run.outcome.a(), kUnpackerDone);
    EXPECT_EQ(run.outcomeByte, kUnpackerDone);
    EXPECT_EQ(run.outcome.registers.bc, 2);
    expectExtracted(before, disk, expected, 2);
}

TEST(UnpackerExtract, DiskTooFullForTheLastEntry) {
    TempDir dir;
    const FileMap files = {{"a.txt", text(5000, 9)}, {"z.bin", noise(20000, 10)}};
    Bytes disk = vorlakDisk(dir, files);
    addCodeFile(disk);
    // Leave room for a.txt's 20 sectors and a few more, not for z.bin's 79.
    const unsigned fill = le16(disk, FreeCount) - 40;
    addFile(disk, "filler  ", 'C', 0, Bytes(fill * Sector, 0x55), fill);
    const Bytes before = disk;
    const std::vector<std::string> expected = unvorlakFiles(dir, before);
    const Extraction run = extract(disk, kUnpackerExtractForBasic);
    EXPECT_EQ(run.outcome.a(), kUnpackerDiskFull);
    EXPECT_EQ(run.outcomeByte, kUnpackerDiskFull);
    EXPECT_EQ(run.outcome.registers.bc, 1);
    expectExtracted(before, disk, expected, 1);
}

TEST(UnpackerExtract, DamagedEntryLeavesTheDiskAsItWas) {
    TempDir dir;
    const FileMap files = {
        {"a.txt", text(6000, 11)}, {"b.txt", text(7000, 12)}, {"c.txt", text(800, 13)}};
    Bytes disk = vorlakDisk(dir, files);
    const std::vector<std::string> intact = unvorlakFiles(dir, disk);
    // The archive's first file: entry a (22-byte header, then its stream), then entry b.
    const std::size_t archive = (disk[15] * 16u + disk[14]) * Sector;
    const std::size_t b = archive + 22 + le16(disk, archive + 14);
    ASSERT_EQ(disk[b], 'b');
    disk[b + 22 + 100] ^= 0x10; // a bit flipped in b's stream
    addCodeFile(disk);
    const Bytes before = disk;
    const Extraction run = extract(disk);
    EXPECT_EQ(run.outcome.a(), kUnpackerDamaged);
    EXPECT_EQ(run.outcome.registers.bc, 2);
    std::vector<std::string> others;
    for (const std::string& h : intact) {
        if (h[0] != 'b') others.push_back(h);
    }
    expectExtracted(before, disk, others, 2);
}

TEST(UnpackerExtract, NoArchiveOnTheDisk) {
    Bytes disk(655360, 0);
    disk[FreeTrack] = 1;
    disk[System + 227] = 0x16;
    putLe16(disk, FreeCount, 2544);
    disk[System + 231] = 0x10;
    addCodeFile(disk);
    const Bytes before = disk;
    const Extraction run = extract(disk, kUnpackerExtractForBasic);
    EXPECT_EQ(run.outcome.a(), kUnpackerNoArchive);
    EXPECT_EQ(run.outcomeByte, kUnpackerNoArchive);
    EXPECT_EQ(run.outcome.registers.bc, 0);
    EXPECT_TRUE(disk == before);
}

} // namespace
} // namespace vorlak

namespace vorlak {
namespace {

// Bytes of the archive changed at random, headers included: every run ends within bounds with
// the outcome done or damaged, writes only whole files whose CRC checked, and keeps the system
// sector consistent with the catalogue.
TEST(UnpackerExtract, DamagedArchivesStayInBounds) {
    const std::uint64_t seed = 0x5EC7;
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    const FileMap files = {
        {"a.txt", text(3000, 14)}, {"b.bin", noise(700, 15)}, {"c.txt", text(9000, 16)}};
    const Bytes clean = vorlakDisk(dir, files);
    const std::size_t archive = (clean[15] * 16u + clean[14]) * Sector;
    const unsigned length = le16(clean, 11);
    std::mt19937_64 random(seed);
    for (int round = 0; round < 40; ++round) {
        Bytes disk = clean;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            disk[archive + random() % length] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        const Bytes before = disk;
        const Extraction run = extract(disk);
        ASSERT_EQ(run.outcome.fault, "") << "round " << round;
        EXPECT_TRUE(run.outcome.a() == kUnpackerDone || run.outcome.a() == kUnpackerDamaged)
            << "round " << round << ": outcome " << int{run.outcome.a()};
        const unsigned written = disk[FileCount] - before[FileCount];
        EXPECT_EQ(run.outcome.registers.bc, written) << "round " << round;
        unsigned sectors = 0;
        for (unsigned i = before[FileCount]; i < disk[FileCount]; ++i) sectors += disk[i * 16 + 13];
        EXPECT_EQ(firstFree(disk), firstFree(before) + sectors) << "round " << round;
        EXPECT_EQ(le16(disk, FreeCount), le16(before, FreeCount) - sectors) << "round " << round;
    }
}

} // namespace
} // namespace vorlak

namespace vorlak {
namespace {

// A catalogue or system sector that points past the disk's last sector: the extraction reads
// and writes nothing there.
TEST(UnpackerExtract, NothingPastTheDisksEnd) {
    TempDir dir;
    const Bytes clean = vorlakDisk(dir, {{"a.txt", text(5000, 17)}});
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        std::uint8_t outcome;
    };
    const Case cases[] = {
        {"the archive's first track is off the disk", 15, 200, kUnpackerNoArchive},
        {"the archive holds more than its sectors", 13, 1, kUnpackerNoArchive},
        {"the first free sector is the disk's last", FreeTrack, 159, kUnpackerDiskFull},
    };
    for (const Case& c : cases) {
        Bytes disk = clean;
        disk[c.at] = c.value;
        if (c.at == FreeTrack) disk[FreeSector] = 15;
        const Bytes before = disk;
        const Extraction run = extract(disk);
        EXPECT_EQ(run.outcome.a(), c.outcome) << c.name;
        EXPECT_EQ(run.outcome.registers.bc, 0) << c.name;
        EXPECT_TRUE(disk == before) << c.name;
    }
}

} // namespace
} // namespace vorlak

// Disk images from archives: the .trd we write against the .scl we write, as converted by an
// independent tool; the .scl checksum; the limits of one disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "hand_archive.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"
#include "test_data.h"

namespace vorlak::test {
namespace {

// The cast to an unsigned byte comes first: where char is signed, 0x80 and up would otherwise turn
// into huge values and spoil the sums and shifts below. An offset past the end throws from at()
// instead of reading stray memory.
unsigned byteAt(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s.at(at));
}

// An archive made by vorlak from files of several kinds, one without any sector among them.
struct Games {
    TempDir dir;
    // The sector counts give the totals the first test expects: 27 + 2 + 0 + 16 + 1 = 46. PROG
    // holds 304 bytes, its start of 300 plus 4, though its length field says 280.
    FileMap inputs = {
        {"SCREEN.$C", hobetaFile("SCREEN", 'C', 16384, 6912, 27, textBytes(6912, 1))},
        {"PROG.$B", hobetaFile("PROG", 'B', 300, 280, 2, textBytes(304, 2))},
        {"EMPTY.$C", hobetaFile("EMPTY", 'C', 0, 0, 0, "") + "x"}, // no sectors, one junk byte
        {"NOISE.$C", hobetaFile("NOISE", 'C', 0, 4000, 16, noiseBytes(4000, 3))},
        {"LAST.$D", hobetaFile("LAST", 'D', 1, 2, 1, "\x01\x02")},
    };
    Games() {
        dir.writeAll(inputs);
        RunResult made = runVorlak(dir, {"-name", "GAMES", "games", "*.$?"});
        // A constructor can't use ASSERT, so a failed run is recorded here and the test body still
        // goes on.
        EXPECT_EQ(made.status, 0) << made.out;
    }
};

TEST(UnvorlakDiskImages, TrdMatchesTheSclConvertedByScl2trd) {
    Games g;
    RunResult r = runUnvorlak(g.dir, {"--trd", "ours.trd", "games"});
    EXPECT_EQ(r.status, 0) << r.out;
    // 2498 free is the 2544 data sectors of a disk less the 46 used.
    EXPECT_TRUE(r.out.ends_with(" writing: ours.trd: 5 files, 46 sectors, 2498 free\n")) << r.out;
    r = runUnvorlak(g.dir, {"-q", "--scl=ours.scl", "games"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out + r.err, "");

    const std::string trd = g.dir.read("ours.trd");
    const std::string scl = g.dir.read("ours.scl");
    // 2560 sectors of 256 bytes: 16 for the system track and 2544 for data.
    ASSERT_EQ(trd.size(), 655360u);
    // A 9-byte header, 14 bytes of catalogue per file, the sectors, then the 4-byte checksum.
    ASSERT_EQ(scl.size(), 9u + 5 * 14 + 46 * 256 + 4);
    // The .scl checksum: the sum of every byte before it.
    const std::size_t end = scl.size() - 4;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += byteAt(scl, i);
    EXPECT_EQ(byteAt(scl, end) | byteAt(scl, end + 1) << 8 | byteAt(scl, end + 2) << 16 |
                  byteAt(scl, end + 3) << 24,
              sum);
    // The label is the archive's internal name.
    EXPECT_EQ(trd.substr(0x8F5, 8), "GAMES   ");
    // Each catalogue entry holds the Hobeta header's fields and points to its sectors.
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string entry = trd.substr(16 * i, 16);
        const std::string name = entry.substr(0, 8);
        // The key is rebuilt from the entry, so the order of files on the disk doesn't matter:
        // "PROG    " with type B gives PROG.$B. A name that was never put in makes at() throw.
        const std::string hobeta =
            g.inputs.at(name.substr(0, name.find(' ')) + ".$" + entry.substr(8, 1));
        SCOPED_TRACE(name);
        // Name, type, start and length share one layout in both formats. The sector count doesn't:
        // a Hobeta header has a zero byte before it, hence 13 against 14 below.
        EXPECT_EQ(entry.substr(0, 13), hobeta.substr(0, 13));
        EXPECT_EQ(byteAt(entry, 13), byteAt(hobeta, 14));
        // Byte 15 is the track and byte 14 the sector, 16 sectors a track: track 1, sector 0 lies
        // at 4096.
        const std::size_t at = (byteAt(entry, 15) * 16 + byteAt(entry, 14)) * 256;
        const std::size_t size = byteAt(entry, 13) * 256;
        // Whole sectors are compared, so the padding after the data counts too. For EMPTY both
        // sides are empty, and its junk byte plays no part.
        EXPECT_TRUE(trd.substr(at, size) == hobeta.substr(17, size));
    }
    // A zero first byte in the sixth entry ends the catalogue.
    EXPECT_EQ(byteAt(trd, 16 * 5), 0u);

    // What was checked up to here counts without the tool too; a failure above is not hidden by
    // the skip.
    if (std::system("command -v scl2trd >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "scl2trd (Debian package fuse-emulator-utils) is not installed";
    }
    const std::string command =
        "cd '" + g.dir.path() + "' && scl2trd ours.scl theirs.trd >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string theirs = g.dir.read("theirs.trd");
    ASSERT_EQ(theirs.size(), trd.size());
    EXPECT_TRUE(trd.substr(0, 0x800) == theirs.substr(0, 0x800)) << "catalogue differs";
    for (std::size_t i = 0x800; i < 0x900; ++i) {
        // An .scl has no field for a label, so the converted disk can't carry GAMES.
        if (i >= 0x8F5 && i < 0x8FD) continue; // the label
        EXPECT_EQ(byteAt(trd, i), byteAt(theirs, i)) << "system sector byte " << i - 0x800;
    }
    EXPECT_TRUE(trd.substr(4096) == theirs.substr(4096)) << "data differ";
}

TEST(UnvorlakDiskImages, LimitsOfOneDiskLeaveNothingBehind) {
    struct Row {
        const char* name;
        std::string content;
        // Compared with what the run writes to standard error; standard output must stay empty.
        std::string out;
    };
    std::string files128;
    for (int i = 0; i < 128; ++i) {
        char name[9];
        // Counting from 1000 keeps the number at four digits, so each name fills exactly 8
        // characters and the buffer has room for the final zero.
        std::snprintf(name, sizeof name, "F%d   ", 1000 + i);
        files128 += entryRecord(plainEntry(name, "x"));
    }
    const std::string files129 = files128 + entryRecord(plainEntry("LAST    ", "x"));
    std::string sectors2550;
    for (int i = 0; i < 10; ++i) {
        // 65280 bytes are 255 sectors, the most a one-byte count can hold. Ten such entries pass
        // the sector limit while staying far below 128 files.
        sectors2550 += entryRecord(plainEntry("ZEROS   ", std::string(65280, '\0')));
    }
    const Row rows[] = {
        {"129 files", files129, "\nError: 129 files do not fit on one disk (128 at most)\n"},
        {"2550 sectors", sectors2550,
         "\nError: 2550 sectors do not fit on one disk (2544 at most)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* option : {"--trd", "--scl"}) {
            TempDir dir;
            const FileMap archive = archiveFiles("t", "TESTS", row.content);
            dir.writeAll(archive);
            RunResult r = runUnvorlak(dir, {"-q", option, "d.img", "t"});
            EXPECT_EQ(r.status, 14);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, row.out);
            // Comparing the whole directory with the archive also catches a partly written image
            // or a temporary file.
            EXPECT_EQ(dir.files(), archive);
        }
    }
    // 128 files fit, and so do the first 9 of the big entries (2295 sectors); names choose them.
    TempDir dir;
    dir.writeAll(archiveFiles("t", "TESTS", files129));
    // F* leaves out LAST, the 129th file.
    RunResult r = runUnvorlak(dir, {"-q", "--scl", "d.scl", "t", "F*"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("d.scl").size(), 9u + 128 * 14 + 128 * 256 + 4);
    TempDir big;
    big.writeAll(archiveFiles("t", "TESTS", sectors2550));
    // The ten entries share one stored name, so later ones are told apart by a ~ suffix. The ?
    // takes a single character, which leaves out the tenth with its longer suffix.
    r = runUnvorlak(big, {"-q", "--trd", "d.trd", "t", "ZEROS.$C", "ZEROS~?.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string trd = big.read("d.trd");
    // The free sector count, low byte first: 2544 - 2295 = 249.
    EXPECT_EQ(byteAt(trd, 0x800 + 0xE5) | byteAt(trd, 0x800 + 0xE6) << 8, 2544u - 9 * 255);
}

TEST(UnvorlakDiskImages, AnExistingImageIsReplacedOnlyWithMinusO) {
    Games g;
    g.dir.write("d.trd", "old");
    RunResult r = runUnvorlak(g.dir, {"-q", "--trd", "d.trd", "games"});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "\nError: d.trd exists (-o overwrites)\n");
    EXPECT_EQ(g.dir.read("d.trd"), "old");
    r = runUnvorlak(g.dir, {"-q", "-o", "--trd", "d.trd", "games"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(g.dir.read("d.trd").size(), 655360u);
    r = runUnvorlak(g.dir, {"-q", "--trd", "no/such/dir/d.trd", "games"});
    EXPECT_EQ(r.status, 13);
    // The message names the directory, not the image, and -q doesn't silence it.
    EXPECT_EQ(r.err, "\nError: can't open directory no/such/dir: No such file or directory\n");
}

// An image that exists is refused before anything is said about the entries it would hold.
TEST(UnvorlakDiskImages, AnExistingImageIsRefusedFirst) {
    Games g;
    // A second SCREEN makes a warning about TR-DOS names when an image is written.
    g.dir.write("again/SCREEN.$C", g.inputs.at("SCREEN.$C"));
    ASSERT_EQ(runVorlak(g.dir, {"games", "again/SCREEN.$C"}).status, 0);
    RunResult r = runUnvorlak(g.dir, {"-q", "--scl", "new.scl", "games"});
    ASSERT_EQ(r.status, 0);
    // Proves that this archive does cause the warning; without that, its absence from the exact
    // error text below would show nothing.
    ASSERT_NE(r.err.find("the same TR-DOS name"), std::string::npos) << r.err;
    const std::string before = g.dir.read("new.scl");
    // With --trd the existing file is an .scl, and the refusal must be the same: it depends on the
    // name being taken, not on the kind of image.
    for (const char* option : {"--scl", "--trd"}) {
        SCOPED_TRACE(option);
        r = runUnvorlak(g.dir, {"-q", option, "new.scl", "games"});
        EXPECT_EQ(r.status, 13);
        EXPECT_EQ(r.err, "\nError: new.scl exists (-o overwrites)\n");
        EXPECT_EQ(g.dir.read("new.scl"), before);
    }
}

} // namespace
} // namespace vorlak::test

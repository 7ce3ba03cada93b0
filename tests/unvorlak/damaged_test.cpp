// Damaged archives: every fault is reported, the sound entries are still tested and
// extracted, and no input makes unvorlak crash.
#include <gtest/gtest.h>

#include <random>

#include "hand_archive.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "test_data.h"

namespace vorlak::test {
namespace {

const std::string Searching = "\nSearching Vorlak archive: TESTS   \n\n";

// Three entries: A imploded (4KB), B imploded (8K), C stored; with the offset of each record.
struct Content {
    std::string bytes;
    std::size_t a = 0, b = 0, c = 0;
    Content() {
        a = bytes.size();
        bytes += entryRecord(plainEntry("A       ", textBytes(3000, 1)));
        b = bytes.size();
        bytes += entryRecord(plainEntry("B       ", textBytes(7000, 2)));
        c = bytes.size();
        bytes += entryRecord(plainEntry("C       ", noiseBytes(500, 3)));
    }
};

// The archive's own name is shown as stored, but for bytes outside printable ASCII.
TEST(UnvorlakLoad, ArchiveNameBytesOutsidePrintableAsciiShowAsQuestionMarks) {
    TempDir dir;
    const std::string name8("A\x01"
                            "B\xE9"
                            "C\x7F\x1F ",
                            8);
    dir.writeAll(archiveFiles("t", name8, entryRecord(plainEntry("A       ", textBytes(300, 4)))));
    RunResult r = runUnvorlak(dir, {"-t", "t"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("\nSearching Vorlak archive: A?B?C\x7F? \n\n    testing: A.$C"), 0u)
        << r.out;
}

TEST(UnvorlakDamage, FlippedBitAndWrongCrcFailOnlyTheirEntry) {
    Content content;
    content.bytes[content.b + RecordHeaderSize + 100] ^= 0x04;
    content.bytes[content.a + RecordCrc] ^= 0x01;
    TempDir dir;
    dir.writeAll(archiveFiles("t", "TESTS", content.bytes));

    RunResult r = runUnvorlak(dir, {"-t", "t"});
    EXPECT_EQ(r.status, 12);
    const std::uint32_t crcA = entryCrc(textBytes(3000, 1));
    char expectedA[80];
    std::snprintf(expectedA, sizeof expectedA,
                  "    testing: A.$C               bad CRC %08X, stored %08X\n", ~crcA, ~crcA ^ 1);
    EXPECT_EQ(r.out.find(Searching + expectedA), 0u) << r.out;
    EXPECT_NE(r.out.find("    testing: B.$C               "), std::string::npos);
    EXPECT_EQ(r.out.find("    testing: B.$C               OK"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("    testing: C.$C               OK\n"
                                "2 of 3 tested entries failed.\n"))
        << r.out;

    // Extraction writes the sound entry and none of the damaged ones.
    r = runUnvorlak(dir, {"-d", "out", "t"});
    EXPECT_EQ(r.status, 12);
    const FileMap after = dir.files();
    EXPECT_EQ(after.count("out/A.$C") + after.count("out/B.$C"), 0u);
    EXPECT_EQ(after.at("out/C.$C"), hobetaFile("C", 'C', 0, 500, 2, noiseBytes(500, 3)));
    EXPECT_EQ(r.out, Searching + " extracting: C.$C\n");
    EXPECT_EQ(r.err.find("Error: A.$C: bad CRC"), 0u) << r.err;
    EXPECT_NE(r.err.find(", not extracted\nError: B.$C: "), std::string::npos) << r.err;

    // Piping writes all or nothing, and its errors never reach the data.
    r = runUnvorlak(dir, {"-p", "t"});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("\nError: A.$C: bad CRC"), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(", nothing written\n"));
    r = runUnvorlak(dir, {"-p", "t", "C.$C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, noiseBytes(500, 3));
    EXPECT_EQ(r.err, "");
}

TEST(UnvorlakDamage, TruncatedStreamIsReportedForItsEntry) {
    Content content;
    // Cut the last imploded entry's stream in half and say so in its header.
    std::string bytes = content.bytes.substr(0, content.c);
    const std::size_t kept = le16(bytes, content.b + RecordPackedSize) / 2;
    bytes.resize(content.b + RecordHeaderSize + kept);
    putLe16(bytes, content.b + RecordPackedSize, kept);
    TempDir dir;
    dir.writeAll(archiveFiles("t", "TESTS", bytes));
    RunResult r = runUnvorlak(dir, {"-t", "t"});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, Searching +
                         "    testing: A.$C               OK\n"
                         "    testing: B.$C               damaged: the packed data end too early\n"
                         "1 of 2 tested entries failed.\n");
}

TEST(UnvorlakDamage, ArchiveLevelFaultsGiveTheLoadersMessageAndCode) {
    struct Row {
        const char* name;
        FileMap files;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    // Damage that leaves entries to recover is in recovery_test.cpp; here nothing is left.
    FileMap notArchive = {{"t.$V", hobetaFile("TESTS", 'C', 0, 10, 1, "0123456789")}};
    const Row rows[] = {
        {"not an archive",
         notArchive,
         {"-t", "t.$V"},
         "",
         "\nError: t.$V isn't a Vorlak archive!\n",
         6},
        {"no archive",
         {},
         {"-l", "nothere.$V5"},
         "",
         "\nError: no archive nothere.$V (nor nothere.$V0)\n",
         10},
        {"pipe", notArchive, {"-p", "t"}, "", "\nError: t.$V isn't a Vorlak archive!\n", 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.writeAll(row.files);
        RunResult r = runUnvorlak(dir, row.args);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(dir.files(), row.files); // nothing written
    }
}

TEST(UnvorlakDamage, RandomDamageNeverCrashes) {
    const Content content;
    const FileMap good = archiveFiles("t", "TESTS", content.bytes);
    const std::uint32_t seed = 20240601;
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        FileMap files = good;
        std::string& volume = files["t.$V"];
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Past the Hobeta header, so the damage reaches the entries.
            const std::size_t at = 17 + random() % (volume.size() - 17);
            volume[at] = static_cast<char>(volume[at] ^ (1u << (random() % 8)));
        }
        TempDir dir;
        dir.writeAll(files);
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"-t", "t"}, {"-l", "t"}, {"-q", "-d", "o", "t"}}) {
            // Damage that recovery works around is warned about on standard error.
            RunResult r = runBinary(unvorlakBinary(), dir, args);
            EXPECT_LT(r.status, 128) << args[0];
            EXPECT_NE(r.status, 255) << args[0];
        }
    }
}

} // namespace
} // namespace vorlak::test

// Tapes as folders of input files, end to end: tapes of the real producers enter as the Hobeta
// files that tzxlist's fields and the tape's data make, patterns over the files of many tapes,
// and the warnings on blocks that hold no file, on files of one name and on damaged tapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cli/banner.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/tape_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

using namespace std::string_literals;
using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// Each run here names its archive "arch", so its output starts with this text. Runs over plain
// Hobeta files serve as the reference, and tests that expect warnings cut this text off the
// reference output to put them in between.
const std::string Opening = std::string(BannerText) + "\nCreating Vorlak archive: arch    \n\n";

struct Expected {
    std::string out;
    std::string content; // of the archive written
};

// The run over the Hobeta files, each named on the command line (in folders of their own, as
// two may have one name).
Expected runOverHobetaFiles(const NamedFiles& files) {
    TempDir dir;
    std::vector<std::string> args = {"arch"};
    for (const auto& [name, bytes] : files) {
        // args already holds "arch" and grows by one per file, so the folders are h1, h2 and so
        // on, and two files named game par.$B don't overwrite each other.
        std::string path = "h";
        path += std::to_string(args.size()) + "/" + name;
        dir.write(path, bytes);
        args.push_back(path);
    }
    const RunResult result = runVorlak(dir, args);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
    return {result.out, archiveContent(dir.files(), "arch")};
}

// The Hobeta files of a tape: each header tzxlist lists, with the data of the block after it
// (taken from the .tap the tape was made from), as its TR-DOS copy.
NamedFiles hobetaFilesOf(const std::vector<ListedBlock>& list, const std::string& tap) {
    const std::vector<std::string> data = tapBlockData(tap);
    // list[i] is paired with data[i + 1], which needs both to number the blocks alike. A failure
    // here doesn't stop the function, so the loop tests both sizes.
    EXPECT_EQ(data.size(), list.size());
    NamedFiles files;
    // size - 1 would wrap around for an empty list. A header in the last block has no data after
    // it and gives no file.
    for (std::size_t i = 0; i + 1 < list.size() && i + 1 < data.size(); ++i) {
        if (!list[i].header) continue;
        const std::string& raw = list[i].rawHeader;
        // rawHeader starts at the type byte, without the flag: type at 0, ten name characters from
        // 1, then three little-endian words at 11, 13 and 15.
        const unsigned length = le16(raw, 11), p1 = le16(raw, 13), p2 = le16(raw, 15);
        // name keeps its padding for the Hobeta header. If it is all blanks, the search below
        // gives npos, and npos + 1 is 0, so trimmed is empty.
        std::string name = raw.substr(1, 8);
        std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
        std::string bytes = data[i + 1];
        EXPECT_EQ(bytes.size(), length);
        char type = 'C';
        unsigned start = p1, fileLength = length;
        if (raw[0] == 0) {
            type = 'B';
            start = length;
            fileLength = p2;
            bytes += "\x80\xAA"s + static_cast<char>(p1 & 0xFF) + static_cast<char>(p1 >> 8);
        }
        // Rounded up, and counted after those four bytes are added: 253 bytes of BASIC become 257
        // and take 2 sectors, 5 bytes of code take 1.
        const auto sectors = static_cast<unsigned>((bytes.size() + 255) / 256);
        files.push_back(
            {trimmed + ".$" + type, hobetaFile(name, type, start, fileLength, sectors, bytes)});
    }
    return files;
}

TEST(TapeIntake, ProducedTapesEnterAsTheirHobetaFiles) {
    const std::string missing = missingProgram(TapeTools);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    TempDir dir;
    const std::vector<std::string> tapes = produceTapes(dir);
    std::map<std::string, NamedFiles> byTape;
    for (const std::string& tape : tapes) {
        SCOPED_TRACE(tape);
        // Both extensions have four characters, so both.tzx leads to both.tap and a .tap leads to
        // itself.
        const std::string tap = dir.read(tape.substr(0, tape.size() - 4) + ".tap");
        const NamedFiles files = hobetaFilesOf(tzxlist(dir.at(tape)), tap);
        ASSERT_FALSE(files.empty());
        byTape[tape] = files;
        const Expected expected = runOverHobetaFiles(files);
        const RunResult result = runVorlak(dir, {"arch", tape + "/*"});
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_TRUE(archiveContent(dir.files(), "arch") == expected.content);
        // The next run writes the same archive name into this folder; removing the volumes keeps
        // its comparison to files of its own.
        for (const auto& [name, bytes] : dir.files())
            if (name.starts_with("arch.$V")) ::unlink(dir.at(name).c_str());
    }
    // The names the producers gave: zmakebas's "helloworld" cut to 8, pasmo's file names.
    EXPECT_EQ(byTape["prog.tap"][0].first, "hellowor.$B");
    EXPECT_EQ(byTape["loader.tzx"][0].first, "loader.$B");
    EXPECT_EQ(byTape["loader.tzx"][1].first, "loader.t.$C");

    // The CODE of every .tzx here, tape by tape in name order, each in tape order.
    NamedFiles code;
    for (const std::string tape : {"both.tzx", "code.tzx", "loader.tzx", "prog.tzx"})
        for (const auto& file : byTape[tape])
            if (file.first.ends_with(".$C")) code.push_back(file);
    const Expected expected = runOverHobetaFiles(code);
    const RunResult result = runVorlak(dir, {"arch", "*.tzx/*.$C"});
    EXPECT_EQ(result.out, expected.out);
    EXPECT_TRUE(archiveContent(dir.files(), "arch") == expected.content);
}

// Flag byte 0x00 marks a header, 0xFF a data block. For kind 0 (BASIC) p1 is the autostart line
// and p2 the length without variables; for kind 3 (code) p1 is the load address.
std::string header(unsigned kind, const std::string& name, unsigned length, unsigned p1,
                   unsigned p2) {
    return loaderBlock(0x00, tapeHeader(kind, name, length, p1, p2));
}

const std::string Code = "\x3E\x02\xD3\xFE\xC9"s;

TEST(TapeIntake, BlocksThatHoldNoFileAreNamedInWarnings) {
    // turboSum is read before the flip, so it is the computed value and turboSum ^ 1 the stored
    // one. The checksum XORs flag and data: 0xFF, x, y and z give 0x84, stored as 0x85.
    std::string badTurbo = loaderBlock(0xFF, "xyz");
    const auto turboSum = static_cast<unsigned char>(badTurbo.back());
    badTurbo.back() ^= 1;
    char sum[80];
    std::snprintf(sum, sizeof sum, "(0x%02X stored, 0x%02X computed)", turboSum ^ 1u, turboSum);
    // The warnings count blocks from 0. The tone in block 1 doesn't part header 0 from its data in
    // block 2, as a turbo block with a right checksum counts as data. Header 7 promises 9 bytes
    // but block 8 holds 5, so the header is dropped and block 8 enters without one.
    const std::string tzx = tzxTape({
        tzxStandard(header(3, "screen", 5, 40000, 32768)),
        "\x12\x78\x08\x97\x0C"s,
        tzxTurbo(loaderBlock(0xFF, Code)),
        tzxTurbo(badTurbo),
        tzxPure(loaderBlock(0xFF, "ab"), 7),
        "\x15\x4F\x00\x00\x00\x08\x01\x00\x00\xFF"s,
        tzxStandard(loaderBlock(0x13, "ab")),
        tzxStandard(header(3, "lost", 9, 0, 0)),
        tzxStandard(loaderBlock(0xFF, "loose")),
        "\x7E\x00\x00\x00\x00"s,
        tzxStandard(header(0, "game part1", 1, 0, 1)),
        tzxStandard(loaderBlock(0xFF, "a")),
        tzxStandard(header(0, "game part2", 1, 0, 1)),
        tzxStandard(loaderBlock(0xFF, "b")),
        tzxStandard(header(7, "odd", 0, 0, 0)),
    });
    TempDir dir;
    dir.write("Mixed.TZX", tzx);
    const RunResult result = runVorlak(dir, {"arch", "Mixed.TZX/*", "Mixed.TZX/*.$B"});
    EXPECT_EQ(result.status, 0);
    // Skipped blocks are reported in tape order; the name clash of blocks 10 and 12 comes after
    // them, even after block 14.
    const std::string w = "Warning: tape Mixed.TZX: ";
    // Headerless block 8 is named after its tape and its number, with start 0. The last two files
    // repeat because the second pattern matches them again.
    const Expected files = runOverHobetaFiles({
        {"screen.$C", hobetaFile("screen", 'C', 40000, 5, 1, Code)},
        {"Mixed8.$C", hobetaFile("Mixed8", 'C', 0, 5, 1, "loose")},
        {"game par.$B", hobetaFile("game par", 'B', 1, 1, 1, "a\x80\xAA\x00\x00"s)},
        {"game par.$B", hobetaFile("game par", 'B', 1, 1, 1, "b\x80\xAA\x00\x00"s)},
        {"game par.$B", hobetaFile("game par", 'B', 1, 1, 1, "a\x80\xAA\x00\x00"s)},
        {"game par.$B", hobetaFile("game par", 'B', 1, 1, 1, "b\x80\xAA\x00\x00"s)},
    });
    // Each tape's warnings come once, when the run first reads it.
    EXPECT_EQ(
        result.out,
        Opening + w + "skipping block 1 (pure tone): it holds no file\n" + w +
            "skipping block 3 (turbo data): not a standard block: bad checksum " + sum + "\n" + w +
            "skipping block 4 (pure data): not a standard block: its last byte has 7 "
            "bits\n" +
            w + "skipping block 5 (direct recording): it holds no file\n" + w +
            "skipping block 6 (standard data): flag byte 0x13, neither header nor data\n" + w +
            "skipping block 7 (standard data): header \"lost\" for 9 bytes, the data "
            "block after it holds 5\n" +
            w + "skipping block 9 (unknown type 0x7E): it holds no file\n" + w +
            "skipping block 14 (standard data): header \"odd\" of unknown type 7\n" + w +
            "block 12 \"game part2\" and block 10 \"game part1\" both become "
            "game par.$B\n" +
            files.out.substr(Opening.size()));
    EXPECT_TRUE(archiveContent(dir.files(), "arch") == files.content);
}

TEST(TapeIntake, DamagedTapesAreNamedAndTheirFilesSkipped) {
    // Blocks 0 and 1 are good, so a third one appended is block 2 in the warnings. Although screen
    // is intact in cut.tap and sum.tap, a damaged tape gives none of its files.
    const std::string pair =
        tapBlock(header(3, "screen", 5, 40000, 32768)) + tapBlock(loaderBlock(0xFF, Code));
    std::string badSum = pair + tapBlock(loaderBlock(0xFF, "abc"));
    badSum.back() ^= 0x21;
    TempDir dir;
    // The whole block takes 7 bytes: 2 for the length, then flag, three data bytes and checksum.
    // Six are kept.
    dir.write("cut.tap", pair + tapBlock(loaderBlock(0xFF, "abc")).substr(0, 6));
    dir.write("sum.tap", badSum);
    dir.write("notzx.tzx", pair);
    dir.write("good.tap", pair);
    // Block 1 claims 9 pulses of 2 bytes behind its type and count bytes, 20 in all, but only 3
    // bytes are there.
    dir.write("long.tzx", tzxTape({tzxStandard(header(3, "x", 1, 0, 0)), "\x13\x09\x01"s}));
    // Padded to one byte above the 16 MiB limit, so the size is reported and not the zeros behind
    // the pair.
    dir.write("huge.tap", pair + std::string((16u << 20) + 1 - pair.size(), '\0'));
    // sum.tap is named twice but warned about once, and good.tap comes last to show that damaged
    // tapes don't stop the run.
    const RunResult result =
        runVorlak(dir, {"arch", "cut.tap/*", "sum.tap/*", "notzx.tzx/*", "long.tzx/*", "huge.tap/*",
                        "sum.tap/*", "good.tap/screen.$C"});
    EXPECT_EQ(result.status, 0) << result.out;
    const Expected files =
        runOverHobetaFiles({{"screen.$C", hobetaFile("screen", 'C', 40000, 5, 1, Code)}});
    char sum[80];
    const auto stored = static_cast<unsigned char>(badSum.back());
    std::snprintf(sum, sizeof sum, "(0x%02X stored, 0x%02X computed)", stored, stored ^ 0x21);
    EXPECT_EQ(result.out,
              Opening +
                  "Warning: skipping damaged tape cut.tap: block 2 runs past the end (7 bytes, "
                  "6 left)\n"
                  "Warning: skipping damaged tape sum.tap: block 2 has a bad checksum " +
                  sum +
                  "\n"
                  "Warning: skipping damaged tape notzx.tzx: no ZXTape! signature\n"
                  "Warning: skipping damaged tape long.tzx: block 1 runs past the end (20 "
                  "bytes, 3 left)\n"
                  "Warning: skipping damaged tape huge.tap: longer than any tape (16777217 "
                  "bytes, at most 16777216)\n" +
                  files.out.substr(Opening.size()));
    EXPECT_TRUE(archiveContent(dir.files(), "arch") == files.content);
}

// Only a regular .tap or .tzx file is searched as a tape: a directory of that name is a
// directory, and a missing tape matches nothing. An empty .tap is a tape without files.
TEST(TapeIntake, ADirectoryNamedLikeATapeStaysADirectory) {
    TempDir dir;
    const std::string inner = hobetaFile("inner", 'C', 0, 5, 1, Code);
    dir.write("dir.tap/inner.$C", inner);
    dir.write("empty.tap", "");
    const RunResult result =
        runVorlak(dir, {"arch", "empty.tap/*", "dir.tap/*", "missing.tzx/*", "empty.tap/*"});
    const Expected files = runOverHobetaFiles({{"inner.$C", inner}});
    // The output equals that of a run over inner.$C alone, so neither the empty tape, named twice,
    // nor the missing one may print a line.
    EXPECT_EQ(result.out, files.out);
    EXPECT_TRUE(archiveContent(dir.files(), "arch") == files.content);
}

} // namespace
} // namespace vorlak::test

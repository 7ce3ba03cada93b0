// The command line end to end: usage, names, option values and the default pattern, run
// through the real binary in a fresh directory.
#include <gtest/gtest.h>

#include "cli/banner.h"
#include "cli/usage.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

// Runs the real binary on small command lines and compares its whole output and exit status with
// text built here from the banner, the usage text and a few fixed messages. Runs that end without
// packing are described as a CliCase and handed to expectCase. Runs that pack go through
// expectPieces, which also reads the written archive back and compares its entries one by one.
// Both compare complete output, so a change to a message or a percentage shows up here.
const std::string Banner = BannerText;
const std::string Usage = UsageText;

// Does no padding of its own: name8 must already be eight characters wide, as in "arch    ".
std::string creating(const std::string& name8) {
    return "\nCreating Vorlak archive: " + name8 + "\n\n";
}
const std::string NothingToDo = "\nError: nothing to do!\n";

// A one-file archive holding one stored entry of `data`.
std::string oneFileArchive(const std::string& internalName, const std::string& data) {
    return volumeFile(internalName, entryBytes(data));
}

TEST(CommandLine, UnusableCommandLinesPrintUsage) {
    // The default pattern would match this file, so a command line wrongly accepted would find
    // something to pack.
    const FileMap keep = {{"GAME.$C", hobetaFile("GAME", 'C', 0, 10, 1, "0123456789")}};
    // An option that takes a value uses up the next argument, so "-split 4000" and "-name x" leave
    // no archive name, and "arch -split" leaves no value. Shortened keywords such as -sta and -n
    // match nothing.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-split", "4000"},
        {"arch", "-split"},
        {"arch", "-sta", "10"},
        {"-n", "arch"},
        {"-foo", "arch"},
        {"-", "arch"},
        {"/", "arch"},
        {"-name", "x"},
    };
    for (const auto& args : cases) {
        CliCase c;
        // The empty row has no first or last argument, so it needs a label of its own before
        // args[0] is touched.
        c.name = args.empty() ? "no arguments" : args[0] + " " + args.back();
        c.before = keep;
        c.args = args;
        c.out = Banner + Usage;
        c.status = 255;
        c.unchanged = true;
        expectCase(c);
    }
}

TEST(CommandLine, NewArchiveWithNothingToAdd) {
    struct Row {
        std::vector<std::string> args;
        std::string name8;
    };
    // The fresh directory holds no input, so each row ends with status 10 and only the name
    // differs. A .$V or .$V7 ending is dropped, keywords ignore letter case, a value may be
    // attached to its keyword, names are cut to eight characters, and an empty -name falls back to
    // the archive's file name.
    const Row rows[] = {
        {{"arch"}, "arch    "},
        {{"arch.$V"}, "arch    "},
        {{"arch.$V7"}, "arch    "},
        {{"-name", "disk1", "arch"}, "disk1   "},
        {{"/NAME", "disk1", "arch"}, "disk1   "},
        {{"-namedisk1", "arch"}, "disk1   "},
        {{"-NAMEdisk1", "arch"}, "disk1   "},
        {{"-name", "VERYLONGNAME", "arch"}, "VERYLONG"},
        {{"-name", "", "arch"}, "arch    "},
        {{"arch", "nomatch*"}, "arch    "},
    };
    for (const Row& row : rows) {
        CliCase c;
        c.name = row.args[0];
        c.args = row.args;
        c.out = Banner + creating(row.name8) + NothingToDo;
        c.status = 10;
        expectCase(c);
    }
}

TEST(CommandLine, ExistingArchiveKeepsItsName) {
    CliCase c;
    c.name = "-name with an existing archive";
    // The header name STORED differs from both the file name and the -name value, so the output
    // shows which of the three was used.
    c.before = {{"arch.$V", oneFileArchive("STORED", "abc")}};
    c.args = {"-name", "OTHER", "arch", "nomatch*"};
    c.out = Banner + "\nSearching Vorlak archive: STORED  \n\n" + NothingToDo;
    c.status = 10;
    c.unchanged = true;
    expectCase(c);
}

TEST(CommandLine, LoadErrorNamesTheVolume) {
    std::string archive = oneFileArchive("STORED", "abc");
    // Byte 16 is the last of the 17-byte header. Flipping one bit guarantees a different value,
    // and a comparison of the low byte alone would miss it.
    archive[16] = static_cast<char>(archive[16] ^ 1); // checksum wrong in its high byte only
    CliCase c;
    c.name = "wrong checksum";
    c.before = {{"arch.$V", archive}};
    c.args = {"arch"};
    c.out = Banner + "\nError: invalid Hobeta file arch.$V\n";
    c.status = 2;
    c.unchanged = true;
    expectCase(c);
}

TEST(CommandLine, ArchiveNameTooLongForTheHost) {
    CliCase c;
    c.name = "long name";
    c.args = {std::string(4092, 'a')};
    c.out = Banner + "\nError: archive name too long\n";
    c.status = 255;
    expectCase(c);
}

// The option values that reach plain files, seen in the entries written to disk.
struct Piece {
    std::string name;
    char type;
    unsigned start, length;
    const char* live = "\b\b99"; // the live percentage of its line: one block of 100 bytes or more
};

// The arguments must name the archive "arch", because the heading and the files read back are
// fixed to that name. Pieces are listed in the order of the entries.
void expectPieces(const std::vector<std::string>& args, const FileMap& before,
                  const std::vector<Piece>& pieces) {
    SCOPED_TRACE(args.front());
    TempDir dir;
    dir.writeAll(before);
    RunResult result = runVorlak(dir, args);
    ASSERT_EQ(result.status, 0) << result.out;
    std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    // Must stop the test on a mismatch, since the loop indexes entries by the number of pieces.
    ASSERT_EQ(entries.size(), pieces.size());
    std::string expectedOut = Banner + creating("arch    ");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(entries[i].name, pieces[i].name);
        EXPECT_EQ(entries[i].type, pieces[i].type);
        EXPECT_EQ(entries[i].start, pieces[i].start);
        EXPECT_EQ(entries[i].length, pieces[i].length);
        // Rounds up to whole sectors: 257 bytes give 512 / 256 = 2, and 65280 bytes give exactly
        // 255.
        EXPECT_EQ(entries[i].sectors, (pieces[i].length + 255) / 256);
        expectedOut += storedLine(pieces[i].name, pieces[i].type, pieces[i].live);
    }
    EXPECT_EQ(result.out, expectedOut);
}

TEST(CommandLine, OptionValuesReachPlainFiles) {
    const FileMap data700 = {{"data.x", noiseBytes(700, 1)}};
    const FileMap data65280 = {{"data.x", noiseBytes(65280, 2)}};
    auto args = [](std::vector<std::string> options) {
        options.push_back("arch");
        options.push_back("data.x");
        return options;
    };
    const std::string D = "data    ";
    // The values agree with blocks of 10240 bytes and done * 100 / (length + 1), rounded down:
    // 1024000 / 65281 is 15, and the complete piece stops at 99. By the same rule a one-byte piece
    // shows 50.
    const char* const FullVolume = "\b\b15\b\b31\b\b47\b\b62\b\b78\b\b94\b\b99";
    expectPieces(args({"-split", "257"}), data700,
                 {{D, 'x', 0, 257}, {"data   A", 'x', 0, 257}, {"data   B", 'x', 0, 186}});
    // 257 is the smallest size accepted; 256 and the non-numeric "ter" of -splitter leave the file
    // whole.
    expectPieces(args({"-split", "256"}), data700, {{D, 'x', 0, 700}});
    expectPieces(args({"-splitter"}), data700, {{D, 'x', 0, 700}});
    expectPieces(args({"-split400"}), data700, {{D, 'x', 0, 400}, {"data   A", 'x', 0, 300}});
    expectPieces(args({"-split", "65279"}), data65280,
                 {{D, 'x', 0, 65279, FullVolume}, {"data   A", 'x', 0, 1, "\b\b50"}});
    expectPieces(args({"-split", "65280"}), data65280, {{D, 'x', 0, 65280, FullVolume}});
    expectPieces(args({"-start", "65534"}), data700, {{D, 'x', 65534, 700}});
    expectPieces(args({"-start", "65535"}), data700, {{D, 'x', 0, 700}});
    // A refused -1 leaves the earlier 100 standing, while 0x8000 counts as 0 and replaces it.
    expectPieces(args({"-start", "100", "-start", "-1"}), data700, {{D, 'x', 100, 700}});
    expectPieces(args({"-start", "100", "-start", "0x8000"}), data700, {{D, 'x', 0, 700}});
    // Only the first letter of the value counts, and a capital B is refused, so the type falls
    // back to the file's own x. In the last row B also cancels the X given before it, unlike the
    // refused -1 above.
    expectPieces(args({"-ext", "B"}), data700, {{D, 'x', 0, 700}});
    expectPieces(args({"-ext", "Basic"}), data700, {{D, 'x', 0, 700}});
    expectPieces(args({"-ext", "b"}), data700, {{D, 'b', 0, 700}});
    expectPieces(args({"-ext", "Code"}), data700, {{D, 'C', 0, 700}});
    expectPieces(args({"-extra"}), data700, {{D, 'r', 0, 700}});
    expectPieces(args({"-ext", "X", "-ext", "B"}), data700, {{D, 'x', 0, 700}});
}

TEST(CommandLine, ValuesAreNeverPatterns) {
    // A file really called 1000 exists, so a -split value also used as a pattern would add an
    // entry.
    const FileMap files = {{"1000", noiseBytes(300, 3)},
                           {"a", noiseBytes(300, 4)},
                           {"b", noiseBytes(300, 5)},
                           {"GAME.$C", hobetaFile("GAME", 'C', 0, 300, 2, noiseBytes(300, 6))}};
    // The default pattern takes the Hobeta file only; 1000 was consumed by -split.
    expectPieces({"-split", "1000", "arch"}, files, {{"GAME    ", 'C', 0, 300}});
    // Patterns given by the user replace the default one, so GAME.$C stays out.
    expectPieces({"-split", "1000", "arch", "a", "b"}, files,
                 {{"a       ", 'C', 0, 300}, {"b       ", 'C', 0, 300}});
    // The first non-option is the archive; every later one is a pattern.
    expectPieces({"arch", "a", "1000"}, files,
                 {{"a       ", 'C', 0, 300}, {"1000    ", 'C', 0, 300}});
}

} // namespace
} // namespace vorlak::test

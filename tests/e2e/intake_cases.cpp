// File intake end to end: patterns and the names they pass over, Hobeta files and their size
// checks, plain files cut into named pieces, the entry line, a full image and a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/banner.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

// Packs prepared input files with the real binary, then checks the result from two sides: the text
// printed and the entries parsed back from the written archive. Most inputs are noise, which is
// stored unpacked and so can be compared byte for byte, while picture supplies data that does
// pack. expectStoredPieces carries the common path for stored entries, and tests with warnings,
// packed data or a full image do their own run and comparison. Expected lines depend on entry
// order, which follows the arguments and, within one pattern, the byte order of the names.
const std::string Banner = BannerText;
const std::string NothingToDo = "\nError: nothing to do!\n";
// Starts with a newline of its own, so a blank line separates it from the cut-off entry line
// before it.
const std::string ImageFullWarning = "\nWarning: 10 volumes size limit exceeded\n";

std::string creating(const std::string& name8) {
    return "\nCreating Vorlak archive: " + name8 + "\n\n";
}

// The line of an entry that did not fit: it ends after the ratio.
std::string unfinishedLine(const std::string& storedEntryLine) {
    // The eight characters removed are ", done." and the newline, so a line ending in "%), done."
    // ends in "%)" instead.
    return storedEntryLine.substr(0, storedEntryLine.size() - 8) + "\n";
}

// Cuts first and pads afterwards, so the result has exactly eight characters and index 7 can be
// overwritten with a piece letter: "f1" becomes "f1" and six spaces.
std::string padded(const std::string& name) {
    std::string eight = name.substr(0, 8);
    eight.resize(8, ' ');
    return eight;
}

// Some bytes that pack well, like a picture with long runs and repeated rows.
std::string picture(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // Works in rows of 32 bytes. Rows 0, 7, 14 and so on are zero; the others hold 12 bytes of
        // 0x3C and then 20 of 0x81. Bytes 32 to 43 are therefore 0x3C and bytes 44 to 63 are 0x81.
        bytes[i] = static_cast<char>(((i / 32) % 7 == 0) ? 0 : ((i % 32) < 12 ? 0x3C : 0x81));
    }
    return bytes;
}

TEST(Intake, RoadOfOneFile) {
    const std::string data = picture(6912);
    // 27 sectors of 256 bytes are exactly 6912, so the data fill their last sector and no padding
    // is involved.
    const std::string elite = hobetaFile("ELITE", 'C', 16384, 6912, 27, data);
    TempDir dir;
    dir.write("ELITE.$C", elite);
    // The name in capitals goes into the archive header, while the file on disk takes its name
    // from the lower-case argument.
    const RunResult result = runVorlak(dir, {"-name", "GAMES", "games", "*.$C"});
    ASSERT_EQ(result.status, 0) << result.out;

    const FileMap files = dir.files();
    // Just the input and one volume may remain, so a temporary file left behind would fail here.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.at("ELITE.$C") == elite);
    const std::string& archive = files.at("games.$V");
    ASSERT_GE(archive.size(), 17u);
    // The volume is itself a Hobeta file: eight characters of name, the type V, then R and K in
    // the two bytes of the start field.
    EXPECT_EQ(archive.substr(0, 11), "GAMES   VRK");

    const std::vector<EntryView> entries = parseEntries(archiveContent(files, "games"));
    ASSERT_EQ(entries.size(), 1u);
    const EntryView& e = entries[0];
    EXPECT_EQ(e.name, "ELITE   ");
    EXPECT_EQ(e.type, 'C');
    EXPECT_EQ(e.start, 16384u);
    EXPECT_EQ(e.length, 6912u);
    EXPECT_EQ(e.sectors, 27u);
    EXPECT_EQ(e.method, 3u);
    EXPECT_LT(e.packedSize, 6912u);
    // The checksum covers the data before packing, so it can be compared without unpacking the
    // entry.
    EXPECT_EQ(e.crc, entryCrc(data));
    EXPECT_EQ(result.out, Banner + creating("GAMES   ") +
                              "  Adding: ELITE    C  imploding %  \b\b99\b\b\b\b (98.5%), done.\n");
}

// Each row is one Hobeta file of `fileSize` bytes in a directory of its own.
TEST(Intake, HobetaSizeTable) {
    // These three end in a space because the file name and a newline are appended to them.
    const std::string Extra = "Warning: extra junk at end of Hobeta file ";
    const std::string Short = "Warning: not enough junk at end of Hobeta file ";
    const std::string Corrupt = "Warning: skipping corrupted Hobeta file ";
    const struct Row {
        char type;
        unsigned start, length, sectors;
        std::size_t fileSize;
        std::string warning;
        std::size_t taken; // bytes of entry data; none when the warning is Corrupt
        // A complete file has 17 + sectors * 256 bytes, so 27 sectors need 6929. At 6920 the 6900
        // data bytes are still there, which only earns a warning; at 6916 one is missing and the
        // file is skipped. Type B takes start + 4 bytes, here 1004, while lower-case b takes its
        // length. When the sector count does not fit the length, as with 100 bytes in 2 sectors,
        // whole sectors are taken: 512 bytes, or none for 0 sectors.
        const char* live;  // the live percentage of the entry line
    } rows[] = {
        {'C', 0, 6912, 27, 6929, "", 6912, "\b\b99"},
        {'C', 0, 6912, 27, 7000, Extra, 6912, "\b\b99"},
        {'C', 0, 6900, 27, 6920, Short, 6900, "\b\b99"},
        {'C', 0, 6900, 27, 6916, Corrupt, 0, ""},
        {'B', 1000, 900, 4, 1041, "", 1004, "\b\b99"},
        {'b', 1000, 900, 4, 1041, "", 900, "\b\b99"},
        {'C', 0, 100, 2, 529, "", 512, "\b\b99"},
        {'C', 0, 100, 2, 600, Extra, 512, "\b\b99"},
        {'C', 0, 100, 2, 400, Corrupt, 0, ""},
        {'C', 0, 6912, 0, 300, Extra, 0, "\b\b00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(1, row.type) + " " + std::to_string(row.length) + " " +
                     std::to_string(row.fileSize));
        const std::string fileName = std::string("ROW.$") + row.type;
        std::string file = hobetaFile("ROW", row.type, row.start, row.length, row.sectors,
                                      noiseBytes(row.sectors * 256u, 11));
        // Junk comes from another seed than the data, so junk taken into an entry would not pass
        // for data. The resize below then only has work to do for files that must be cut short.
        if (file.size() < row.fileSize) file += noiseBytes(row.fileSize - file.size(), 12);
        file.resize(row.fileSize);
        TempDir dir;
        dir.write(fileName, file);
        const RunResult result = runVorlak(dir, {"arch", "ROW.*"});
        const std::string warning = row.warning.empty() ? "" : row.warning + fileName + "\n";
        // A skipped file leaves nothing to add, so the run ends with status 10 and the directory
        // still holds the input alone, with no archive.
        if (row.warning == Corrupt) {
            EXPECT_EQ(result.out, Banner + creating("arch    ") + warning + NothingToDo);
            EXPECT_EQ(result.status, 10);
            EXPECT_EQ(dir.files().size(), 1u);
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.out;
        const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
        ASSERT_EQ(entries.size(), 1u);
        const EntryView& e = entries[0];
        EXPECT_EQ(e.name, "ROW     ");
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.start, row.start);
        EXPECT_EQ(e.length, row.length);
        EXPECT_EQ(e.sectors, row.sectors);
        EXPECT_EQ(e.method, 0u);
        // The expected bytes are read from the file just after its 17-byte header, so this checks
        // both where the data begin and where they end.
        EXPECT_TRUE(e.data == file.substr(17, row.taken)) << e.data.size();
        EXPECT_EQ(result.out, Banner + creating("arch    ") + warning +
                                  storedLine("ROW     ", row.type, row.live));
    }
}

struct Piece {
    std::string name;
    char type;
    std::size_t length;          // the TR-DOS length field
    // Zero stands for "same as the length", so a piece with a length but no data cannot be
    // described with this type.
    std::size_t dataSize = 0;    // the entry's data bytes when they differ from the length
    // Zero again means the default, the length rounded up to sectors. DEMO further down needs its
    // own value: its length 250 would give 1, but its header says 2.
    std::size_t sectors = 0;     // the sector count when it differs from the length's
    const char* live = "\b\b99"; // the live percentage of its line: one block of 100 bytes or more
};

// Runs args over the files, expects status 0 and exactly these stored entries, in order, with
// their lines. The data are noise, so every entry is stored and its bytes can be compared.
void expectStoredPieces(const std::vector<std::string>& args, const FileMap& before,
                        const std::vector<Piece>& pieces, const std::string& expectedData) {
    SCOPED_TRACE(args.back());
    TempDir dir;
    dir.writeAll(before);
    // The arguments must name the archive "arch", as the heading and the files read back are fixed
    // to it.
    const RunResult result = runVorlak(dir, args);
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    // Guards the indexing in the loop below, which runs over the expected pieces.
    ASSERT_EQ(entries.size(), pieces.size());
    std::string out = Banner + creating("arch    ");
    std::string data;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(entries[i].name, pieces[i].name) << i;
        EXPECT_EQ(entries[i].type, pieces[i].type) << i;
        EXPECT_EQ(entries[i].length, pieces[i].length) << i;
        const std::size_t size = pieces[i].dataSize != 0 ? pieces[i].dataSize : pieces[i].length;
        const std::size_t sectors =
            pieces[i].sectors != 0 ? pieces[i].sectors : (pieces[i].length + 255) / 256;
        EXPECT_EQ(entries[i].sectors, sectors) << i;
        EXPECT_EQ(entries[i].method, 0u) << i;
        EXPECT_EQ(entries[i].data.size(), size) << i;
        // Entry data are joined and compared once at the end. Together with the size check on each
        // entry this also fixes where one piece stops and the next begins.
        data += entries[i].data;
        out += storedLine(pieces[i].name, pieces[i].type, pieces[i].live);
    }
    EXPECT_TRUE(data == expectedData);
    EXPECT_EQ(result.out, out);
}

TEST(Intake, PlainFilesGetMadeUpNames) {
    // The sizes and the seeds all differ, so an entry taken from the wrong input cannot match by
    // chance.
    const std::vector<std::pair<std::string, std::size_t>> inputs = {
        {"FILE", 20000},           {"LONGNAME.TXT", 300},   {"longname.txt", 301},
        {"VERYLONGNAME.DAT", 302}, {"archive.tar.gz", 303}, {"README.", 304},
        {"README", 305},           {".profile", 306},       {"GAME.B", 307},
    };
    FileMap files;
    std::vector<std::string> args = {"-split", "8192", "arch"};
    std::string data;
    std::uint32_t seed = 20;
    for (const auto& [name, size] : inputs) {
        files[name] = noiseBytes(size, seed++);
        args.push_back(name);
        data += files[name];
    }
    // A split size of 8192 cuts 20000 bytes into 8192, 8192 and 3616. The last dot divides name
    // and type, so archive.tar.gz becomes "archive." with type g, and .profile gets a blank name
    // with type p. A missing or empty extension gives C. Equal names are no obstacle: README
    // appears twice. A B from the file's own extension is kept.
    expectStoredPieces(args, files,
                       {{"FILE    ", 'C', 8192},
                        {"FILE   A", 'C', 8192},
                        {"FILE   B", 'C', 3616},
                        {"LONGNAME", 'T', 300},
                        {"longname", 't', 301},
                        {"VERYLONG", 'D', 302},
                        {"archive.", 'g', 303},
                        {"README  ", 'C', 304},
                        {"README  ", 'C', 305},
                        {"        ", 'p', 306},
                        {"GAME    ", 'B', 307}},
                       data);
}

TEST(Intake, PieceCounterRunsPastZAndZZ) {
    // Cuts into 705 pieces of 257 bytes, the last one 100 bytes shorter, so it has 157.
    const std::string file = noiseBytes(705 * 257 - 100, 30);
    // Makes 28 full pieces and a 29th of 5 bytes, just enough to pass from z to aa.
    const std::string text = noiseBytes(28 * 257 + 5, 31);
    std::vector<Piece> pieces;
    // There is no zero digit, hence the n - 1 in both places. For 26, 25 % 26 gives Z and 25 / 26
    // ends the loop. For 27, 26 % 26 gives A and 26 / 26 leaves 1, which adds another A in front:
    // AA.
    const auto counter = [](int n, char base) { // n >= 1 in bijective base 26
        std::string digits;
        for (; n > 0; n = (n - 1) / 26)
            digits.insert(digits.begin(), static_cast<char>(base + (n - 1) % 26));
        return digits;
    };
    for (int piece = 1; piece <= 705; ++piece) {
        std::string name = "FILE    ";
        // The first piece keeps the plain name, so piece 2 is the one that gets A. The letters
        // overwrite the end of the eight characters, whether spaces or name.
        if (piece > 1) {
            const std::string digits = counter(piece - 1, 'A');
            name.replace(8 - digits.size(), digits.size(), digits);
        }
        pieces.push_back({name, 'C', piece < 705 ? 257u : 257u - 100u});
    }
    for (int piece = 1; piece <= 29; ++piece) {
        std::string name = "LONGNAME";
        if (piece > 1) {
            // On the full eight-character name the counter runs in lower case and eats into the
            // name from the right: LONGNAMa, later LONGNAaa.
            const std::string digits = counter(piece - 1, 'a');
            name.replace(8 - digits.size(), digits.size(), digits);
        }
        // The 5-byte piece shows 83 because 500 / 6, rounded down, is 83.
        pieces.push_back(
            {name, 'T', piece < 29 ? 257u : 5u, 0, 0, piece < 29 ? "\b\b99" : "\b\b83"});
    }
    // Checks the expected table itself before the run, so a slip in the counter above is not
    // mistaken for a wrong archive. Index 26 is piece 27, whose counter value is 26.
    ASSERT_EQ(pieces[26].name, "FILE   Z");
    ASSERT_EQ(pieces[27].name, "FILE  AA");
    ASSERT_EQ(pieces[702].name, "FILE  ZZ");
    ASSERT_EQ(pieces[703].name, "FILE AAA");
    ASSERT_EQ(pieces[705 + 27].name, "LONGNAaa");
    expectStoredPieces({"-split", "257", "arch", "FILE", "LONGNAME.TXT"},
                       {{"FILE", file}, {"LONGNAME.TXT", text}}, pieces, file + text);
}

TEST(Intake, EmptyFileAddsNothing) {
    CliCase alone;
    alone.name = "empty alone";
    alone.before = {{"empty.bin", ""}};
    alone.args = {"arch", "empty.bin"};
    alone.out = Banner + creating("arch    ") + NothingToDo;
    alone.status = 10;
    // Nothing to add also means that no archive file may appear.
    alone.unchanged = true;
    expectCase(alone);

    const std::string x = noiseBytes(50, 40);
    // Beside another file the empty one is passed over without an entry, a line or a warning.
    expectStoredPieces({"arch", "*.bin"}, {{"empty.bin", ""}, {"x.bin", x}},
                       {{"x       ", 'b', 50, 0, 0, "\b\b98"}}, x);
}

TEST(Intake, ArchiveVolumesArePassedOver) {
    const std::string demo = noiseBytes(512, 50);
    const std::string game = noiseBytes(256, 51);
    // The names mark the edge of what counts as a volume: .$V in either letter case with at most
    // one more character. With two more, as in .$vxy, the file is packed like any other, and its
    // type is the $ that begins its extension.
    const FileMap files = {
        {"GAME.$C", hobetaFile("GAME", 'C', 0, 256, 1, game)},
        {"DEMO.$B", hobetaFile("DEMO", 'B', 296, 250, 2, demo)},
        {"OLD.$V", "not read"},
        {"OLD.$V1", "not read"},
        {"notes.$v", "not read"},
        {"notes.$vx", "not read"},
        {"notes.$vxy", "taken, as a plain file"},
        {"notes.$w", "this one too"},
    };
    // The default pattern *.$* matches them all; the names come in byte order.
    expectStoredPieces({"arch"}, files,
                       {{"DEMO    ", 'B', 250, 300, 2},
                        {"GAME    ", 'C', 256},
                        {"notes   ", '$', 22, 0, 0, "\b\b95"},
                        {"notes   ", '$', 12, 0, 0, "\b\b92"}},
                       demo.substr(0, 300) + game + "taken, as a plain file" + "this one too");
}

TEST(Intake, FileNamedTwiceIsAddedTwice) {
    const std::string a = noiseBytes(100, 60);
    // The same file is reached by name, by wildcard and by name again; the matches are not merged,
    // so three equal entries follow.
    expectStoredPieces({"arch", "a.bin", "*.bin", "a.bin"}, {{"a.bin", a}},
                       {{"a       ", 'b', 100}, {"a       ", 'b', 100}, {"a       ", 'b', 100}},
                       a + a + a);
}

TEST(Intake, DirectoriesHiddenFilesAndPrefixes) {
    const std::string inner = noiseBytes(64, 70);
    const std::string hidden = noiseBytes(65, 71);
    // File names and header names differ on purpose: the entry must be called INNER, not IN.
    // BAD.$C needs 17 + 600 bytes and is cut to 500, so it counts as corrupted.
    FileMap files = {
        {"sub/IN.$C", hobetaFile("INNER", 'C', 0, 64, 1, inner)},
        {"sub/.hid.$C", hobetaFile("HIDDEN", 'C', 0, 65, 1, hidden)},
        {"sub/BAD.$C", hobetaFile("BAD", 'C', 0, 600, 3, noiseBytes(768, 72)).substr(0, 500)}};
    // A pattern naming a directory, or only dot files by a wildcard, adds nothing.
    CliCase nothing;
    nothing.name = "directory and hidden files";
    nothing.before = files;
    // A wildcard does not match a leading dot, and one in the directory part does not lead into a
    // real directory, so the second and third patterns find nothing either.
    nothing.args = {"arch", "sub", "sub/*hid*", "s*/IN.$C"};
    nothing.out = Banner + creating("arch    ") + NothingToDo;
    nothing.status = 10;
    nothing.unchanged = true;
    expectCase(nothing);

    // The directory prefix goes in front of every found name, also in the warnings.
    TempDir dir;
    dir.writeAll(files);
    // The wildcard reaches BAD and then IN, in byte order, and still misses .hid.$C, which is
    // taken only because the next argument names it outright.
    const RunResult result = runVorlak(dir, {"arch", "sub/*.$C", "sub/.hid.$C"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, Banner + creating("arch    ") +
                              "Warning: skipping corrupted Hobeta file sub/BAD.$C\n" +
                              storedLine("INNER   ", 'C', "\b\b98") +
                              storedLine("HIDDEN  ", 'C', "\b\b98"));
    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].data == inner);
    EXPECT_TRUE(entries[1].data == hidden);
}

TEST(Intake, ControlBytesInNamesNeverReachTheTerminal) {
    const std::string data = noiseBytes(40, 80);
    // The part before .bin is exactly eight bytes long, counting the two control bytes, so it
    // enters the entry name uncut.
    const std::string evil = "ev\x1b]0;x\x07.bin";
    TempDir dir;
    dir.write(evil, data);
    // The literal is split because A is a hex digit: written together, the escape would go on past
    // 9b and swallow it.
    dir.write("HEAD.$C", hobetaFile("\x1b[2J\x9b"
                                    "A",
                                    '\x07', 0, 40, 1, data));
    const RunResult result = runVorlak(dir, {"arch", "*"});
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    ASSERT_EQ(entries.size(), 2u);
    // The bytes stored are the file's own; the line shows '?' for each control byte.
    EXPECT_EQ(entries[0].name, "\x1b[2J\x9b"
                               "A  ");
    EXPECT_EQ(entries[0].type, '\x07');
    EXPECT_EQ(entries[1].name, "ev\x1b]0;x\x07");
    // Byte 0x9b is replaced as well, so control codes above the ASCII range count too. The type
    // character gets the same treatment. HEAD.$C comes first because capitals sort before small
    // letters.
    EXPECT_EQ(result.out, Banner + creating("arch    ") + storedLine("?[2J?A  ", '?', "\b\b97") +
                              storedLine("ev?]0;x?", 'b', "\b\b97"));
}

// Five files of four 65280-byte-at-most pieces; two fill most of the image, and the third
// runs out of room in its third piece.
TEST(Intake, ImageFillingUpStopsAndWritesWhatFit) {
    FileMap files;
    for (int i = 1; i <= 5; ++i) {
        files["f" + std::to_string(i) + ".bin"] =
            noiseBytes(250000, static_cast<std::uint32_t>(90 + i));
    }
    TempDir dir;
    dir.writeAll(files);
    // f5.bin is named once more after the wildcard, so the run must ignore the rest of the current
    // matches and also the arguments still to come. Running out of room still ends with status 0.
    const RunResult result = runVorlak(dir, {"arch", "*.bin", "f5.bin"});
    ASSERT_EQ(result.status, 0) << result.out;

    // One file of 250000 bytes: three pieces of 65280 make 195840, which leaves 54160.
    const std::vector<std::size_t> lengths = {65280, 65280, 65280, 54160};
    const char* const FullVolume = "\b\b15\b\b31\b\b47\b\b62\b\b78\b\b94\b\b99";
    // The shorter last piece moves in larger steps: 1024000 / 54161 is 18, where a full piece
    // shows 15.
    const std::vector<std::string> live = {FullVolume, FullVolume, FullVolume,
                                           "\b\b18\b\b37\b\b56\b\b75\b\b94\b\b99"};
    std::string out = Banner + creating("arch    ");
    std::vector<Piece> kept;
    for (int file = 1; file <= 3; ++file) {
        const std::string base = "f" + std::to_string(file);
        for (std::size_t piece = 0; piece < lengths.size(); ++piece) {
            std::string name = padded(base);
            if (piece > 0) name[7] = static_cast<char>('A' + piece - 1);
            const std::string line = storedLine(name, 'b', live[piece]);
            // The piece that does not fit has its ratio printed but not "done", and nothing is
            // printed after it for this or any later file.
            if (file == 3 && piece == 2) {
                out += unfinishedLine(line);
                break;
            }
            out += line;
            // The third file is added whole or not at all. Its first two pieces have finished
            // lines in the output, yet they must not be in the archive, so only files 1 and 2 are
            // kept.
            if (file < 3) kept.push_back({name, 'b', lengths[piece]});
        }
    }
    EXPECT_EQ(result.out, out + ImageFullWarning);

    const FileMap after = dir.files();
    EXPECT_EQ(after.size(), 5u + 8u) << "the eight volumes of 500176 bytes and the inputs";
    const std::vector<EntryView> entries = parseEntries(archiveContent(after, "arch"));
    ASSERT_EQ(entries.size(), kept.size());
    std::string data;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(entries[i].name, kept[i].name);
        EXPECT_EQ(entries[i].length, kept[i].length);
        data += entries[i].data;
    }
    // Joining the entry data shows that dropping the third file left the first two complete and in
    // order.
    EXPECT_TRUE(data == files["f1.bin"] + files["f2.bin"]);
}

TEST(Intake, SecondRunAppendsBehindTheFirst) {
    const std::string first = noiseBytes(500, 100);
    const std::string second = picture(3000);
    TempDir dir;
    dir.write("one.bin", first);
    // 3000 bytes take 12 sectors, or 3072 bytes, so the last sector holds 72 bytes that are not
    // data.
    dir.write("TWO.$C", hobetaFile("TWO", 'C', 0, 3000, 12, second));
    RunResult result = runVorlak(dir, {"arch", "one.bin"});
    ASSERT_EQ(result.status, 0) << result.out;
    // The archive now exists, so the heading says Searching and shows the name from the first run;
    // the new -name has no effect.
    result = runVorlak(dir, {"-name", "IGNORED", "arch", "*.$C"});
    ASSERT_EQ(result.status, 0) << result.out;

    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "one     ");
    // Appending must leave the earlier entry's bytes as they were.
    EXPECT_TRUE(entries[0].data == first);
    EXPECT_EQ(entries[1].name, "TWO     ");
    // The checksum is taken over the 3000 data bytes, without the rest of the last sector.
    EXPECT_EQ(entries[1].crc, entryCrc(second));
    EXPECT_EQ(result.out, Banner + "\nSearching Vorlak archive: arch    \n\n" +
                              "  Adding: TWO      C  imploding %  \b\b99\b\b\b\b (98.3%), done.\n");
}

// The README's first command over the shipped samples.
TEST(Intake, ShippedSamples) {
    TempDir dir;
    const std::filesystem::path examples = std::filesystem::path(sourceDir()) / "examples";
    FileMap files;
    // The directory must hold plain files only, since copy_file does not copy a directory. The
    // listing order does not matter, because the run sorts out its own order from the patterns.
    for (const auto& item : std::filesystem::directory_iterator(examples)) {
        const std::string name = item.path().filename().string();
        dir.write(name, "");
        // The write above has already created the file, so without overwrite_existing the copy
        // would fail.
        std::filesystem::copy_file(item.path(), dir.at(name),
                                   std::filesystem::copy_options::overwrite_existing);
        files[name] = dir.read(name);
    }
    // A sample added with a one-character type after the $ is matched by the pattern and needs a
    // row in the table below, at its place in byte order.
    const RunResult result = runVorlak(dir, {"-name", "SAMPLES", "samples", "*.$?", "notes.txt"});
    ASSERT_EQ(result.status, 0) << result.out;

    // Every sample is well formed: its data are the header's data length from byte 17 on.
    const struct {
        const char* file;
        const char* name;
        char type;
        // Hobeta samples start after the 17-byte header and notes.txt at 0. HELLO is of type B, so
        // four bytes beyond its 96 belong to the entry.
        std::size_t from, size;
        const char* line;
    } expected[] = {
        {"DIAMONDS.$C", "diamonds", 'C', 17, 6912,
         "  Adding: diamonds C  imploding %  \b\b99\b\b\b\b (95.0%), done.\n"},
        {"HELLO.$B", "hello   ", 'B', 17, 96 + 4,
         "  Adding: hello    B  imploding %  \b\b99\b\b\b\b ( 9.0%), done.\n"},
        {"NOTES.$T", "notes   ", 'T', 17, 372,
         "  Adding: notes    T  imploding %  \b\b99\b\b\b\b (32.2%), done.\n"},
        {"notes.txt", "notes   ", 't', 0, 372,
         "  Adding: notes    t  imploding %  \b\b99\b\b\b\b (32.2%), done.\n"},
    };
    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "samples"));
    // Keeps the loop, which runs over the entries, from reading past the end of the table.
    ASSERT_EQ(entries.size(), std::size(expected));
    std::string out = Banner + creating("SAMPLES ");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryView& e = entries[i];
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.type, expected[i].type);
        // The entries are packed, so the content is compared by checksum against the matching part
        // of the sample. The two notes entries share a name and differ in the letter case of their
        // type.
        EXPECT_EQ(e.crc,
                  entryCrc(files.at(expected[i].file).substr(expected[i].from, expected[i].size)))
            << expected[i].file;
        out += expected[i].line;
    }
    EXPECT_EQ(result.out, out);
}

} // namespace
} // namespace vorlak::test

// Reading tapes: the walk over every kind of block, each file as its TR-DOS copy, the notes on
// blocks that hold none, damaged tapes, and tapes of the real producers against tzxlist.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "support/tape_bytes.h"
#include "tape/tape_files.h"

namespace vorlak::test {
namespace {

using namespace std::string_literals;

// The span only points into the string, so the string must outlive every use of it.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Both results of one read. A test looks at the check first: on a damaged tape the catalogue is
// expected to stay empty, whatever good blocks came before the damage.
struct Read {
    TapeCheck check;
    TapeCatalogue catalogue;
};

// The file name matters only for data without a header, which is named after it. With a name such
// as "t.tzx", headerless block 11 becomes "t11".
Read readBytes(const std::string& tape, TapeFormat format, const std::string& fileName = "t.tap") {
    Read read;
    read.check = readTape(bytesOf(tape), format, fileName, read.catalogue);
    return read;
}

// Parts joined into one string (with embedded zero bytes kept by the parts' own literals).
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) out += part;
    return out;
}

// Returns the whole fixed-width name, so the padding spaces stay and expected names must carry
// them, as in "norun   ".
std::string nameOf(const TapeFile& file) {
    return std::string(file.name.begin(), file.name.end());
}

// The file's data are taken from the tape again, so the tape passed here must be the one the file
// was read from.
std::string sectorsOf(const std::string& tape, const TapeFile& file) {
    // One buffer serves every call. That works because the sectors are copied into the returned
    // string before the next call can overwrite them.
    static std::array<std::uint8_t, TapeFileMaxBytes> out;
    const std::span<const std::uint8_t> sectors = tapeFileSectors(bytesOf(tape), file, out);
    return {reinterpret_cast<const char*>(sectors.data()), sectors.size()};
}

// A header travels as a loader block with flag 0x00, and the data that belong to it follow with
// flag 0xFF. The meaning of p1 and p2 depends on the kind: for a program they are the autostart
// line and the offset of the variables, for code p1 is the load address.
std::string header(unsigned kind, const std::string& name, unsigned length, unsigned p1,
                   unsigned p2) {
    return loaderBlock(0x00, tapeHeader(kind, name, length, p1, p2));
}

std::string data(const std::string& bytes) {
    return loaderBlock(0xFF, bytes);
}

// Each block gets its own length prefix of two bytes. The data "abc" thus take 7 bytes on the
// tape: 2 of length, the flag, 3 of data and the checksum.
std::string tap(const std::vector<std::string>& blocks) {
    std::string tape;
    for (const std::string& block : blocks) tape += tapBlock(block);
    return tape;
}

TEST(TapeReader, FilesAsTheirTrdosCopies) {
    const std::string program(300, '\x11');
    const std::string code = "\x3E\x02\xD3\xFE\xC9";
    const std::string numbers(16, '\x22');
    const std::string text = "ABC";
    const std::string loose(257, '\x33');
    // Blocks count from 0, headers included, so the pairs take blocks 0 to 9 and the loose data
    // are block 10.
    const std::string tape = tap({
        header(0, "helloworld", 300, 10, 250), data(program),      // variables after 250 bytes
        header(0, "norun", 300, 32768, 300), data(program),        // no autostart
        header(3, "screen", 5, 40000, 32768), data(code),          //
        header(1, "nums", 16, 0x8100 | 'a', 32768), data(numbers), //
        header(2, "chars", 3, 0xC100 | 'b', 32768), data(text),    //
        data(loose),                                               // no header before it
    });
    // Only the last suffix is dropped, which leaves "games.v2". That is cut to six characters so
    // that the block number still fits, giving "games.10".
    const Read read = readBytes(tape, TapeFormat::Tap, "games.v2.tap");
    ASSERT_EQ(read.check.status, TapeStatus::Valid);
    EXPECT_TRUE(read.catalogue.notes.empty());
    EXPECT_EQ(read.catalogue.blocks, 11u);
    const struct {
        const char* name;
        char type;
        // For type B the start field holds the full length with variables (300) and the length
        // field the program alone (250). For the other types start is the header's first parameter
        // and length the data's size.
        unsigned start, length, sectors;
        std::size_t headerBlock, block;
        std::string content; // without the zeros that fill the last sector
    } expected[] = {
        {"hellowor", 'B', 300, 250, 2, 0, 1, program + "\x80\xAA\x0A\x00"s},
        {"norun   ", 'B', 300, 300, 2, 2, 3, program + "\x80\xAA\x00\x80"s},
        {"screen  ", 'C', 40000, 5, 1, 4, 5, code},
        {"nums    ", 'D', 0x8100 | 'a', 16, 1, 6, 7, numbers},
        {"chars   ", 'D', 0xC100 | 'b', 3, 1, 8, 9, text},
        {"games.10", 'C', 0, 257, 2, NoBlock, 10, loose},
    };
    ASSERT_EQ(read.catalogue.files.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TapeFile& file = read.catalogue.files[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(nameOf(file), std::string(expected[i].name).substr(0, 8));
        EXPECT_EQ(file.type, expected[i].type);
        EXPECT_EQ(file.start, expected[i].start);
        EXPECT_EQ(file.length, expected[i].length);
        EXPECT_EQ(file.sectors, expected[i].sectors);
        EXPECT_EQ(file.headerBlock, expected[i].headerBlock);
        EXPECT_EQ(file.block, expected[i].block);
        std::string sectors = expected[i].content;
        // Comparing whole sectors also checks the fill: 304 bytes of content must be followed by
        // 208 zeros, with nothing left over from an earlier use of the buffer.
        sectors.resize(expected[i].sectors * 256, '\0');
        EXPECT_EQ(sectorsOf(tape, file), sectors);
    }
}

// The number is never shortened, the tape's name gives way. Block 12 of "verylongname" leaves six
// characters, "verylo12", and block 123 leaves five, "12345123". A tape named just ".tap" has no
// stem, so the number stands alone.
TEST(TapeReader, HeaderlessDataIsNamedAfterTheTapeAndTheBlock) {
    const struct {
        const char* fileName;
        std::size_t block;
        const char* name;
    } rows[] = {
        {"elite.tap", 0, "elite0  "},
        {"elite.tap", 7, "elite7  "},
        {"verylongname.tzx", 12, "verylo12"},
        {"a.b.c.tap", 3, "a.b.c3  "},
        {".tap", 5, "5       "},
        {"12345678.tap", 123, "12345123"},
    };
    for (const auto& row : rows) {
        // Blocks before the data that hold no file (an unknown flag byte each).
        std::vector<std::string> blocks(row.block, loaderBlock(0x42, ""));
        // The blocks in front yield no file but still count, so the data get exactly the index
        // row.block.
        blocks.push_back(data("xyz"));
        const Read read = readBytes(tap(blocks), TapeFormat::Tap, row.fileName);
        ASSERT_EQ(read.catalogue.files.size(), 1u) << row.fileName;
        EXPECT_EQ(nameOf(read.catalogue.files[0]), row.name) << row.fileName;
    }
}

// A tape name's bytes all count, spaces and control bytes too; only the first 8 are kept.
TEST(TapeReader, FilesOfOneNameAreNoted) {
    // All the headers here shorten to "game par", so only the type tells the files apart. The
    // files are numbered 0 to 5 in tape order: four from the pairs, then the two headerless ones.
    const std::string tape = tap({
        header(3, "game part1", 1, 0, 0),
        data("a"),
        header(3, "game part2", 1, 0, 0),
        data("b"),
        header(0, "game part3", 1, 0, 1),
        data("c"), // a program: game par.$B
        header(3, "game par", 1, 0, 0),
        data("d"),
        data("e"),
        data("f"),
    });
    const Read read = readBytes(tape, TapeFormat::Tap, "game par.tap");
    ASSERT_EQ(read.catalogue.files.size(), 6u);
    char text[TapeFileNameSize];
    tapeFileName(read.catalogue.files[1], text);
    EXPECT_STREQ(text, "game par.$C");
    // Headerless block 8 is "game pa8" and 9 "game pa9": no clash with the rest.
    std::vector<std::pair<std::size_t, std::size_t>> same;
    for (const TapeNote& note : read.catalogue.notes) {
        ASSERT_EQ(note.kind, TapeNoteKind::SameName);
        same.push_back({note.file, note.otherFile});
    }
    // Each clash is noted against the first file of that name, not the latest: file 3 points to 0,
    // though file 1 has the same name too. File 2 is absent because its type is B.
    EXPECT_EQ(same, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {3, 0}}));
}

TEST(TapeReader, BlocksThatHoldNoFileAreNoted) {
    using K = TapeNoteKind;
    const std::string good = data("zz");
    // The checksum is the XOR of the flag and the data: FF with two equal letters z gives FF
    // again. The cast keeps a byte above 7F from turning negative and widening to a huge number in
    // the 64-bit field.
    const auto goodSum = static_cast<std::uint8_t>(good.back());
    std::string badSum = good;
    // Only the stored sum changes, to FE. The note must then give the sum worked out from the
    // bytes as expected and the stored one as found.
    badSum.back() ^= 1;
    // The header in block 0 waits across the tone and the pulses until data turn up in block 3. A
    // header ends its wait without a file when another header, data of a different length or the
    // end of the tape comes first.
    const std::string tape = tzxTape({
        tzxStandard(header(3, "first", 2, 100, 0)),  // 0
        "\x12"s + "\x78\x08\x97\x0C",                // 1: pure tone
        "\x13\x02"s + "\x9B\x02\xDF\x02",            // 2: two pulses
        tzxTurbo(good),                              // 3: the data of "first", taken
        tzxTurbo(badSum),                            // 4
        tzxPure(good, 6),                            // 5
        tzxStandard(loaderBlock(0x42, "zz")),        // 6
        tzxStandard(loaderBlock(0x00, "zzzz")),      // 7
        tzxStandard("\xFF"),                         // 8
        tzxStandard(header(3, "lost", 5, 0, 0)),     // 9: the next header comes first
        tzxStandard(header(3, "short", 5, 0, 0)),    // 10
        tzxStandard(good),                           // 11: 2 bytes, not 5: headerless
        tzxStandard(header(9, "odd", 2, 0, 0)),      // 12
        tzxStandard(good),                           // 13: headerless
        "\x15\x4F\x00\x00\x00\x08\x01\x00\x00\xFF"s, // 14: direct recording
        join({"\x4B\x02\x00\x00\x00"s, "ab"}),       // 15: a later ID
        "\x20\x00\x00"s + "\x30\x02hi",              // 16, 17: pause and text: nothing
        tzxStandard(header(3, "big", 0, 0, 0)),      // 18: no data after it
    });
    const Read read = readBytes(tape, TapeFormat::Tzx, "t.tzx");
    ASSERT_EQ(read.check.status, TapeStatus::Valid);
    // Every block counts, those that give neither a file nor a note included: the pause and the
    // text are blocks 16 and 17.
    EXPECT_EQ(read.catalogue.blocks, 19u);
    const struct {
        TapeNoteKind kind;
        std::size_t block;
        std::uint8_t id;
        // What these two hold depends on the kind: sums for a bad checksum, used bits of the last
        // byte for a partial one, byte counts for wrong lengths. An unknown flag or header type
        // appears in found alone, and the other kinds leave both at zero.
        std::uint64_t expected, found;
    } expected[] = {
        {K::NoFileBlock, 1, 0x12, 0, 0},
        {K::NoFileBlock, 2, 0x13, 0, 0},
        {K::BadChecksum, 4, 0x11, goodSum, goodSum ^ 1u},
        {K::PartialLastByte, 5, 0x14, 8, 6},
        {K::UnknownFlag, 6, 0x10, 0, 0x42},
        {K::NotAHeader, 7, 0x10, 17, 4},
        {K::Empty, 8, 0x10, 2, 1},
        {K::HeaderWithoutData, 9, 0x10, 0, 0},
        {K::LengthMismatch, 10, 0x10, 5, 2},
        {K::UnknownHeaderType, 12, 0x10, 0, 9},
        {K::NoFileBlock, 14, 0x15, 0, 0},
        {K::UnknownBlock, 15, 0x4B, 0, 0},
        {K::HeaderWithoutData, 18, 0x10, 0, 0},
    };
    // Asserted before the loop, since the indexing below would run past the end of a shorter list.
    // The notes must also come in block order.
    ASSERT_EQ(read.catalogue.notes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TapeNote& note = read.catalogue.notes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(note.kind, expected[i].kind);
        EXPECT_EQ(note.block, expected[i].block);
        EXPECT_EQ(note.id, expected[i].id);
        EXPECT_EQ(note.expected, expected[i].expected);
        EXPECT_EQ(note.found, expected[i].found);
    }
    // Note 7 is the one on block 9. It carries the header itself, with the full ten-byte tape name
    // rather than the eight a disk name keeps.
    EXPECT_EQ(std::string(read.catalogue.notes[7].header.name.begin(),
                          read.catalogue.notes[7].header.name.end()),
              "lost      ");
    // Blocks 3, 11 and 13 give files. Data refused by the header before them are not lost: they
    // become headerless files named after their block.
    ASSERT_EQ(read.catalogue.files.size(), 3u);
    EXPECT_EQ(nameOf(read.catalogue.files[0]), "first   ");
    EXPECT_EQ(read.catalogue.files[0].headerBlock, 0u);
    EXPECT_EQ(read.catalogue.files[0].block, 3u);
    EXPECT_EQ(read.catalogue.files[0].start, 100u);
    EXPECT_EQ(nameOf(read.catalogue.files[1]), "t11     ");
    EXPECT_EQ(nameOf(read.catalogue.files[2]), "t13     ");
}

// The largest TR-DOS file is 255 sectors: a program's trailer counts in them.
TEST(TapeReader, FilesTooLongForTrdosAreNoted) {
    const struct {
        int kind; // -1: headerless
        std::size_t bytes;
        // The limit is 255 * 256 = 65280 bytes. A program of 65276 bytes reaches it exactly with
        // its 4-byte trailer, and one byte more needs a 256th sector. Code and headerless data
        // have no trailer and may use all 65280.
        bool taken;
    } rows[] = {{0, 65276, true},  {0, 65277, false}, {3, 65280, true},
                {3, 65281, false}, {-1, 65280, true}, {-1, 65281, false}};
    for (const auto& row : rows) {
        const std::string bytes(row.bytes, '\x5A');
        std::string tape;
        if (row.kind >= 0)
            tape += tapBlock(header(static_cast<unsigned>(row.kind), "big",
                                    static_cast<unsigned>(row.bytes), 0, 0));
        tape += tapBlock(data(bytes));
        const Read read = readBytes(tape, TapeFormat::Tap);
        SCOPED_TRACE(row.bytes);
        ASSERT_EQ(read.check.status, TapeStatus::Valid);
        ASSERT_EQ(read.catalogue.files.size(), row.taken ? 1u : 0u);
        if (row.taken) {
            EXPECT_EQ(read.catalogue.files[0].sectors, 255u);
            EXPECT_TRUE(read.catalogue.notes.empty());
            continue;
        }
        ASSERT_EQ(read.catalogue.notes.size(), 1u);
        EXPECT_EQ(read.catalogue.notes[0].kind, TapeNoteKind::TooLong);
        // The note belongs to the data block, not to its header: block 1 after a header, block 0
        // without one.
        EXPECT_EQ(read.catalogue.notes[0].block, row.kind >= 0 ? 1u : 0u);
        // The size found is the size on disk, so a program of 65277 bytes is reported as 65281.
        EXPECT_EQ(read.catalogue.notes[0].found, row.kind == 0 ? row.bytes + 4 : row.bytes);
        EXPECT_EQ(read.catalogue.notes[0].expected, 65280u);
    }
}

TEST(TapeReader, DamagedTapesListNothing) {
    // Two good blocks go first, so most damage below lies in block 2, and the empty catalogue
    // shows that the good file before it is withheld too.
    const std::string pair = tapBlock(header(3, "a", 2, 0, 0)) + tapBlock(data("zz"));
    std::string badSum = pair + tapBlock(data("abc"));
    badSum.back() ^= 0x10;
    const std::string tzxPair = tzxStandard(header(3, "a", 2, 0, 0)) + tzxStandard(data("zz"));
    const struct {
        const char* what;
        std::string tape;
        TapeFormat format;
        TapeStatus status;
        std::size_t block;
        // For a block past the end, expected is what it needs from its first byte, as far as that
        // can be told, and found is what the tape has left. A turbo block cut in its fixed part
        // needs 19 bytes; cut in its data it needs 19 + 6 = 25. The length of a later ID can pass
        // 32 bits (5 + FFFFFFFF), hence the 64-bit fields.
        std::uint64_t expected, found;
    } rows[] = {
        {"a stray byte", pair + "\x05", TapeFormat::Tap, TapeStatus::PastEnd, 2, 2, 1},
        {"data cut short", pair + tapBlock(data("abc")).substr(0, 5), TapeFormat::Tap,
         TapeStatus::PastEnd, 2, 7, 5},
        {"bad checksum", badSum, TapeFormat::Tap, TapeStatus::BadChecksum, 2,
         static_cast<std::uint8_t>(badSum.back() ^ 0x10), static_cast<std::uint8_t>(badSum.back())},
        {"no signature", "ZXTape?\x1A\x01\x14" + tzxPair, TapeFormat::Tzx, TapeStatus::NoSignature,
         0, 10, 10 + tzxPair.size()},
        {"signature cut", "ZXTape!", TapeFormat::Tzx, TapeStatus::NoSignature, 0, 10, 7},
        {"fixed part cut", tzxTape({tzxPair, "\x11\x00\x00"s}), TapeFormat::Tzx,
         TapeStatus::PastEnd, 2, 19, 3},
        {"data cut", tzxTape({tzxPair, tzxTurbo(data("abcd")).substr(0, 22)}), TapeFormat::Tzx,
         TapeStatus::PastEnd, 2, 25, 22},
        {"later ID cut", tzxTape({"\x4B\xFF\xFF\xFF\xFF", tzxPair}), TapeFormat::Tzx,
         TapeStatus::PastEnd, 0, 5 + 0xFFFFFFFFull, 5 + tzxPair.size()},
    };
    for (const auto& row : rows) {
        const Read read = readBytes(row.tape, row.format);
        SCOPED_TRACE(row.what);
        EXPECT_EQ(read.check.status, row.status);
        EXPECT_EQ(read.check.block, row.block);
        EXPECT_EQ(read.check.expected, row.expected);
        EXPECT_EQ(read.check.found, row.found);
        EXPECT_TRUE(read.catalogue.files.empty());
        EXPECT_TRUE(read.catalogue.notes.empty());
    }
    // A bad checksum in turbo or pure data is no damage: such blocks may use a loader of their
    // own. An empty tape is a tape without files.
    std::string turbo = data("abc");
    turbo.back() ^= 1;
    EXPECT_EQ(readBytes(tzxTape({tzxTurbo(turbo), tzxPure(turbo)}), TapeFormat::Tzx).check.status,
              TapeStatus::Valid);
    // A TAP file has no signature, so no bytes at all are a valid tape. A TZX without blocks must
    // still have its signature, as the cut one above shows.
    EXPECT_EQ(readBytes("", TapeFormat::Tap).check.status, TapeStatus::Valid);
    EXPECT_EQ(readBytes(tzxTape({}), TapeFormat::Tzx).check.status, TapeStatus::Valid);
}

// Runs the walk on its own, without the catalogue: one start, then steps until End. Each block is
// kept as its index and ID, the pair that tzxlist's listing can be compared by.
std::vector<std::pair<std::size_t, unsigned>> walkedBlocks(const std::string& tape,
                                                           TapeFormat format) {
    std::vector<std::pair<std::size_t, unsigned>> blocks;
    TapeWalk walk;
    TapeCheck check = startTapeWalk(walk, bytesOf(tape), format);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_EQ(check.status, TapeStatus::Valid);
    TapeBlock block;
    for (TapeStep step; (step = nextTapeBlock(walk, block, check)) != TapeStep::End;) {
        EXPECT_EQ(step, TapeStep::Block);
        // Any step other than Block or End has already failed the test. Leaving here keeps the
        // loop from running on when End might never come.
        if (step != TapeStep::Block) break;
        blocks.push_back({block.index, block.id});
    }
    return blocks;
}

std::vector<std::pair<std::size_t, unsigned>> listedBlocks(const std::vector<ListedBlock>& list) {
    std::vector<std::pair<std::size_t, unsigned>> blocks;
    for (const ListedBlock& block : list) blocks.push_back({block.number, block.id});
    return blocks;
}

// Every block kind tzxlist reads, walked block by block as it walks them; a glue block (where
// two tapes were joined) is no block of its own for either. The kinds tzxlist refuses are
// stepped over by their length rules too.
TEST(TapeReader, BlocksOfEveryKindAreWalkedAsTzxlistWalksThem) {
    const std::string pair = tzxStandard(header(3, "a", 2, 0, 0)) + tzxStandard(data("zz"));
    // Some literals are split before their text because a hex escape takes every hex digit that
    // follows: "\x00ab" would be read as a single escape. The s suffix or an explicit length keeps
    // the zero bytes.
    const std::vector<std::string> listed = {
        pair,
        join({"\x11"s, std::string(15, '\x01'), "\x03\x00\x00"s, "abc"}),
        "\x12\x78\x08\x97\x0C"s,
        "\x13\x02\x9B\x02\xDF\x02"s,
        join({"\x14"s, std::string(7, '\x01'), "\x02\x00\x00"s, "ab"}),
        "\x15\x4F\x00\x00\x00\x08\x02\x00\x00\xFF\x00"s,
        join({"\x19\x0E\x00\x00\x00"s, std::string(14, '\0')}),
        "\x20\xE8\x03"s,
        "\x21\x04grp1"s,
        "\x22"s,
        "\x23\x01\x00"s,
        "\x24\x02\x00"s,
        "\x25"s,
        "\x28\x01\x00\x00"s,
        "\x2A\x00\x00\x00\x00"s,
        "\x2B\x01\x00\x00\x00\x01"s,
        "\x30\x05hello"s,
        "\x31\x05\x03msg"s,
        "\x32\x05\x00\x01\x00\x02"s + "ab",
        "\x33\x01\x00\x00\x00"s,
        join({"\x35"s, "custom info     ", "\x02\x00\x00\x00"s, "ab"}),
        std::string("\x5AXTape!\x1A\x01\x14", 10),
        pair,
    };
    // The skip leaves the test at once, so without tzxlist the blocks further down that it does
    // not read are not walked either.
    if (!missingProgram({"tzxlist"}).empty()) GTEST_SKIP() << "tzxlist is not installed";
    TempDir dir;
    const std::string tape = tzxTape(listed);
    dir.write("all.tzx", tape);
    const std::vector<ListedBlock> list = tzxlist(dir.at("all.tzx"));
    const auto walked = walkedBlocks(tape, TapeFormat::Tzx);
    EXPECT_EQ(walked.size(), 24u); // two pairs, 20 single blocks, the glue block not counted
    EXPECT_EQ(walked, listedBlocks(list));

    // Blocks tzxlist does not read: C64 data, CSW, call and return, emulation info, snapshot,
    // and an ID from a later version of the format.
    const std::vector<std::string> unlisted = {
        "\x16\x03\x00\x00\x00"s + "abc",
        "\x17\x01\x00\x00\x00x"s,
        "\x18\x02\x00\x00\x00"s + "ab",
        "\x26\x02\x00\x01\x00\xFF\xFF"s,
        "\x27"s,
        join({"\x34"s, std::string(8, '\x07')}),
        "\x40\x00\x03\x00\x00xyz"s,
        "\x7F\x01\x00\x00\x00z"s,
    };
    // The good pair at the end proves the steps: if the length of any block before it were
    // misjudged, the walk would land inside some block's bytes and not on the pair.
    const std::string withUnlisted = tzxTape(unlisted) + pair;
    const auto steps = walkedBlocks(withUnlisted, TapeFormat::Tzx);
    ASSERT_EQ(steps.size(), 10u);
    // The first byte of a block is its ID. The cast matters for IDs from 80 up, which a signed
    // char would make negative.
    for (std::size_t i = 0; i < unlisted.size(); ++i)
        EXPECT_EQ(steps[i].second, static_cast<unsigned char>(unlisted[i][0]));
    const Read read = readBytes(withUnlisted, TapeFormat::Tzx);
    ASSERT_EQ(read.catalogue.files.size(), 1u);
    // The eight blocks take 0 to 7 and the header 8, so the data are block 9.
    EXPECT_EQ(read.catalogue.files[0].block, 9u);
}

// Tapes of zmakebas, pasmo and tapeconv: every header field and data length tzxlist prints is
// what the reader took, block by block.
TEST(TapeReader, ProducedTapesAgreeWithTzxlist) {
    const std::string missing = missingProgram(TapeTools);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    TempDir dir;
    std::size_t tapes = 0, files = 0, fields = 0;
    for (const std::string& name : produceTapes(dir)) {
        SCOPED_TRACE(name);
        const std::string tape = dir.read(name);
        const TapeFormat format = name.ends_with(".tap") ? TapeFormat::Tap : TapeFormat::Tzx;
        const Read read = readBytes(tape, format, name);
        ASSERT_EQ(read.check.status, TapeStatus::Valid);
        // These tapes hold only header and data pairs that match, so a single note means the
        // reader misjudged a block.
        EXPECT_TRUE(read.catalogue.notes.empty());
        const std::vector<ListedBlock> list = tzxlist(dir.at(name));
        ASSERT_EQ(read.catalogue.blocks, list.size());
        std::size_t headers = 0;
        for (const ListedBlock& block : list) headers += block.header;
        ASSERT_EQ(read.catalogue.files.size(), headers);
        // Every header has its data block and nothing else is on the tape, so blocks number twice
        // the headers. With as many files as headers, each pair has given one file.
        ASSERT_EQ(list.size(), 2 * headers);
        for (const TapeFile& file : read.catalogue.files) {
            // Checked before it is used as an index: a headerless file carries NoBlock, which is
            // no place in the list.
            ASSERT_NE(file.headerBlock, NoBlock);
            const ListedBlock& head = list[file.headerBlock];
            const ListedBlock& body = list[file.block];
            ASSERT_TRUE(head.header);
            ASSERT_EQ(head.rawHeader.size(), 17u);
            const TapeHeader& h = file.header;
            // The header is built again from the fields the reader took and compared with
            // tzxlist's raw bytes: 1 of kind, 10 of name and three words make 17. A field read
            // from the wrong place or in the wrong byte order shows as the number of the differing
            // byte.
            const std::string taken = tapeHeader(h.kind, std::string(h.name.begin(), h.name.end()),
                                                 h.dataLength, h.parameter1, h.parameter2);
            for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(taken[i], head.rawHeader[i]) << i;
            EXPECT_EQ(file.dataSize, static_cast<std::size_t>(body.dataLength));
            EXPECT_TRUE(head.checksumPasses && body.checksumPasses);
            ++files;
            fields += 5 + 1; // kind, name, length, parameters, and the data block's length
        }
        ++tapes;
    }
    // A fixed total, so that a producer that wrote fewer files or none cannot let the loop pass
    // with little compared. It must change when the set of produced tapes does.
    EXPECT_EQ(files, 12u);
    std::cout << "tzxlist agreement: " << tapes << " tapes, " << files << " files, " << fields
              << " fields\n";
}

} // namespace
} // namespace vorlak::test

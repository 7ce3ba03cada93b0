// Entries as unvorlak reads them: the sizes their fields allow, rebuilding and checking their
// data, the Hobeta header of an extracted file and the listing's columns.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "recover/entry_decode.h"
#include "unvorlak/hobeta_file.h"
#include "unvorlak/listing.h"

namespace vorlak {
namespace {

EntryFields entry(std::uint8_t type, std::uint16_t start, std::uint16_t length,
                  std::uint8_t sectors) {
    EntryFields f;
    std::memcpy(f.name.data(), "GAME    ", 8);
    f.type = type;
    f.start = start;
    f.length = length;
    f.sectors = sectors;
    return f;
}

TEST(UnvorlakEntrySizes, FollowTheIntakeRules) {
    struct Row {
        std::uint8_t type;
        std::uint16_t start, length;
        std::uint8_t sectors;
        std::vector<std::uint32_t> sizes;
    };
    const Row rows[] = {
        {'C', 32768, 6912, 27, {6912}},
        {'C', 0, 100, 2, {512}}, // length needs one sector: the whole area
        {'C', 0, 0, 0, {0}},
        {'C', 0, 65280, 255, {65280}},
        {'b', 1000, 900, 4, {900}},       // only 'B' is BASIC
        {'B', 1000, 900, 4, {1004, 900}}, // BASIC first, a plain .B file second
        {'B', 96, 96, 1, {100, 96}},
        {'B', 253, 200, 1, {256, 200}},    // start + 4 spills into a second sector
        {'B', 1020, 1024, 4, {1024}},      // both rules give the same size
        {'B', 65535, 65280, 255, {65280}}, // start + 4 does not wrap
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.start << " " << row.length << " "
                                        << unsigned{row.sectors});
        const SizeCandidates c = unpackedSizes(entry(row.type, row.start, row.length, row.sectors));
        EXPECT_EQ(std::vector<std::uint32_t>(c.sizes.begin(), c.sizes.begin() + c.count),
                  row.sizes);
    }
}

// ABCABCABC in Mode4KB: three raw literals and a match of 6 at distance 3.
const std::vector<std::uint8_t> AbcStream = {0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03};
const std::string Abc = "ABCABCABC";

std::uint32_t crcOf(const std::string& s) {
    return crc32(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

struct Decoded {
    DecodedEntry result;
    std::string data;
};

Decoded decode(const EntryFields& f, const std::vector<std::uint8_t>& packed) {
    std::vector<std::uint8_t> out(65280, 0xEE);
    Decoded d{decodeEntry(f, packed.data(), out.data()), {}};
    d.data.assign(out.begin(), out.begin() + d.result.size);
    return d;
}

EntryFields imploded(EntryFields f, const std::vector<std::uint8_t>& stream, std::uint32_t crc,
                     std::uint8_t flags = 1) {
    f.method = 3;
    f.flags = flags;
    f.packedSize = static_cast<std::uint16_t>(stream.size());
    f.crc = crc;
    return f;
}

TEST(UnvorlakEntryDecode, RebuildsAndChecksImplodedAndStoredData) {
    Decoded d = decode(imploded(entry('C', 0, 9, 1), AbcStream, crcOf(Abc)), AbcStream);
    EXPECT_EQ(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.data, Abc);

    EntryFields stored = entry('C', 0, 9, 1);
    stored.packedSize = 9;
    stored.crc = crcOf(Abc);
    const std::vector<std::uint8_t> raw(Abc.begin(), Abc.end());
    d = decode(stored, raw);
    EXPECT_EQ(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.data, Abc);

    // An empty entry checks against the CRC of no bytes.
    EntryFields empty = entry('C', 0, 0, 0);
    empty.crc = Crc32Start;
    EXPECT_EQ(decode(empty, {}).result.check, EntryCheck::Ok);
}

TEST(UnvorlakEntryDecode, ReportsEachKindOfDamage) {
    const EntryFields good = imploded(entry('C', 0, 9, 1), AbcStream, crcOf(Abc));

    EntryFields wrongCrc = good;
    wrongCrc.crc ^= 1;
    Decoded d = decode(wrongCrc, AbcStream);
    EXPECT_EQ(d.result.check, EntryCheck::BadCrc);
    EXPECT_EQ(d.result.crc, crcOf(Abc));

    std::vector<std::uint8_t> flipped = AbcStream;
    flipped[1] ^= 0x10;
    EXPECT_NE(decode(good, flipped).result.check, EntryCheck::Ok);

    EntryFields cut = good;
    cut.packedSize = 3;
    EXPECT_EQ(decode(cut, AbcStream).result.check, EntryCheck::StreamEnds);

    EntryFields badFlags = good;
    badFlags.flags = 2;
    EXPECT_EQ(decode(badFlags, AbcStream).result.check, EntryCheck::BadFlags);

    EntryFields badMethod = good;
    badMethod.method = 8;
    EXPECT_EQ(decode(badMethod, AbcStream).result.check, EntryCheck::BadMethod);

    // A stored entry whose packed size is no size its fields allow.
    EntryFields stored = entry('C', 0, 9, 1);
    stored.packedSize = 8;
    stored.crc = crcOf(Abc.substr(0, 8));
    EXPECT_EQ(decode(stored, std::vector<std::uint8_t>(Abc.begin(), Abc.end())).result.check,
              EntryCheck::SizeMismatch);

    // A match of 6 where only 5 bytes are left: the stream does not describe 8 bytes.
    EntryFields shorter = imploded(entry('C', 0, 8, 1), AbcStream, crcOf(Abc.substr(0, 8)));
    EXPECT_EQ(decode(shorter, AbcStream).result.check, EntryCheck::StreamOverrun);
}

TEST(UnvorlakEntryDecode, BasicTypedPlainFileTakesTheSizeItsCrcConfirms) {
    // A plain file GAME.B of 9 bytes: type 'B', length 9, start whatever -start said (0 here),
    // so start + 4 gives 4 bytes, which the CRC refutes.
    Decoded d = decode(imploded(entry('B', 0, 9, 1), AbcStream, crcOf(Abc)), AbcStream);
    EXPECT_EQ(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.result.size, 9u);
    EXPECT_EQ(d.data, Abc);

    // Stored the same way: the packed size decides.
    EntryFields stored = entry('B', 0, 9, 1);
    stored.packedSize = 9;
    stored.crc = crcOf(Abc);
    d = decode(stored, std::vector<std::uint8_t>(Abc.begin(), Abc.end()));
    EXPECT_EQ(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.result.size, 9u);

    // A real BASIC file keeps start + 4, also when length would decode too.
    EntryFields program = imploded(entry('B', 5, 2, 1), AbcStream, crcOf(Abc));
    d = decode(program, AbcStream);
    EXPECT_EQ(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.result.size, 9u);

    // When neither size checks out, the report is about the first.
    EntryFields neither = imploded(entry('B', 0, 9, 1), AbcStream, crcOf(Abc) ^ 1);
    d = decode(neither, AbcStream);
    EXPECT_NE(d.result.check, EntryCheck::Ok);
    EXPECT_EQ(d.result.size, 4u);
}

TEST(UnvorlakHobetaHeader, CarriesTheEntryFieldsAndAValidChecksum) {
    EntryFields f = entry('C', 0x8000, 0x1B00, 27);
    std::memcpy(f.name.data(), "ABCDEFGH", 8);
    const HobetaHeader h = makeHobetaHeader(f);
    const std::array<std::uint8_t, 17> expected = {'A',  'B',  'C',  'D',  'E', 'F', 'G',  'H', 'C',
                                                   0x00, 0x80, 0x00, 0x1B, 0,   27,  0x86, 0x20};
    EXPECT_EQ(h, expected);
    EXPECT_EQ(hobetaDataSize(f), 27u * 256);
}

TEST(UnvorlakListing, ColumnsOfAnEntryAndTheTotals) {
    EntryFields f = entry('C', 16384, 6912, 27);
    f.packedSize = 342;
    f.crc = 0x5F6EEF27; // stored complemented: the CRC-32 is A09110D8
    f.method = 3;
    f.flags = 1;
    EXPECT_STREQ(listingLine(ListingForm::Short, f, 6912, "GAME.$C").data(),
                 "16384   6912  27   6912    342  95.0% imploded 8K  A09110D8 GAME.$C\n");
    EXPECT_STREQ(listingLine(ListingForm::Long, f, 6912, "GAME.$C").data(),
                 "GAME     C 16384   6912  27   6912    342  95.0% imploded 8K  A09110D8 5F6EEF27 "
                 "GAME.$C\n");
    f.flags = 0;
    f.method = 0;
    f.packedSize = 6912;
    f.name[1] = 0x01;
    f.type = 0xE9;
    EXPECT_STREQ(listingLine(ListingForm::Long, f, 6912, "G_ME.$_").data(),
                 "G?ME     ? 16384   6912  27   6912   6912   0.0% stored       A09110D8 5F6EEF27 "
                 "G_ME.$_\n");
    EXPECT_STREQ(listingHeading(ListingForm::Short).data(),
                 "Start Length Sec   Size Packed Saving Method       CRC-32   File\n");
    EXPECT_STREQ(listingHeading(ListingForm::Long).data(),
                 "Name     T Start Length Sec   Size Packed Saving Method       CRC-32   Stored   "
                 "File\n");
    EXPECT_STREQ(listingTotals(ListingForm::Short, 2, 13824, 7254).data(),
                 "2 entries         13824   7254  47.5%\n");
    EXPECT_STREQ(listingTotals(ListingForm::Long, 1, 0, 0).data(),
                 "1 entry                          0      0   0.0%\n");
}

TEST(UnvorlakListing, TheShortFormFitsEightyColumnsWithTheLongestNames) {
    // The widest values of every column, and the longest PC name an entry can get.
    EntryFields f = entry('C', 65535, 65535, 255);
    f.packedSize = 65535;
    f.crc = 0;
    f.method = 9;
    f.flags = 7;
    const std::string longest = "_.2345678~29672.$C";
    const ListingLine line = listingLine(ListingForm::Short, f, 65280, longest.c_str());
    const std::string text = line.data();
    EXPECT_EQ(text.size() - 1, 78u) << text;
    EXPECT_EQ(text.substr(text.size() - 1 - longest.size()), longest + "\n");
    EXPECT_EQ(std::strlen(listingRule(ListingForm::Short).data()) - 1, 78u);
}

TEST(UnvorlakListing, SavingAndMethodTexts) {
    EXPECT_EQ(savingPermille(6912, 3000), 565);
    EXPECT_EQ(savingPermille(100, 0), 999);
    EXPECT_EQ(savingPermille(100, 100), 0);
    EXPECT_EQ(savingPermille(0, 0), 0);
    EXPECT_EQ(savingPermille(100, 125), -250);
    EntryFields f = entry('C', 0, 0, 0);
    f.method = 3;
    f.flags = 1;
    EXPECT_STREQ(methodText(f, 5631).data(), "imploded 4KB");
    EXPECT_STREQ(methodText(f, 5632).data(), "imploded 8K");
    f.flags = 0;
    EXPECT_STREQ(methodText(f, 5632).data(), "imploded 4KA");
    f.flags = 7;
    EXPECT_STREQ(methodText(f, 5632).data(), "imploded ?");
    f.method = 9;
    EXPECT_STREQ(methodText(f, 1).data(), "method 9");
}

} // namespace
} // namespace vorlak

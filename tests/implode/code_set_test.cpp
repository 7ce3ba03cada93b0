/*
 * Pins the prefix-code tables and the CRC-32 to known values and to rules that must hold across
 * them. Packed run lists go through expandLengths to one bit length per symbol, and code words are
 * checked both as numbers and, through codeText, as the bits in the order they are written. The
 * CRC tests compare known sums, split runs and the folded path against the portable one. The tests
 * share only constant tables and helpers, so they can run in any order.
 */
#include "format/code_set.h"
#include "format/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlak {
namespace {

const LiteralCodeSet& literalSet() {
    return LiteralCodes;
}
// Hands back a reference into the tables, so what modeCodeSets refers to has to outlive the call.
const SymbolCodeSet& lengthSet(CompressionMode m) {
    return modeCodeSets(m).lengths;
}
const SymbolCodeSet& distanceSet(CompressionMode m) {
    return modeCodeSets(m).distances;
}

// Code written first bit first, as a string of bits.
template <std::size_t N> std::string codeText(const CodeSet<N>& set, std::size_t symbol) {
    std::string text;
    // Bit 0 of the code word is the first bit written, so the loop runs upwards from it. The
    // length must come from bitLength because zeros at the end of a code leave no mark in the
    // word: 0x0006 with length 3 gives "011", and 0x0000 with length 16 gives sixteen zeros.
    for (std::uint32_t i = 0; i < set.bitLength[symbol]; ++i) {
        text += ((set.codeWord[symbol] >> i) & 1u) ? '1' : '0';
    }
    return text;
}

// One expected row. The code text and codeWord state the same bits in opposite order: "1011" has
// bits 0, 2 and 3 set, which is 0x000D.
struct CodeCase {
    const char* set;
    std::size_t symbol;
    std::uint32_t length;
    const char* code;
    std::uint16_t codeWord;
};

TEST(CodeSet, CodeWordsOfTheWorkedExamples) {
    const CodeCase cases[] = {
        {"literal", 0x20, 4, "1111", 0x000F},
        {"literal", 0x61, 5, "11100", 0x0007},
        {"literal", 0x65, 5, "11011", 0x001B},
        {"literal", 0x00, 11, "00001001001", 0x0490},
        {"literal", 0xFF, 13, "0000000000000", 0x0000},
        {"4KA length", 0, 1, "1", 0x0001},
        {"4KA length", 1, 3, "011", 0x0006},
        {"4KA length", 61, 16, "0000000000000001", 0x8000},
        {"4KA length", 62, 16, "0000000000000000", 0x0000},
        {"4KA length", 63, 10, "0000000111", 0x0380},
        {"4KB length", 0, 3, "101", 0x0005},
        {"4KB length", 1, 2, "11", 0x0003},
        {"8K length", 0, 2, "11", 0x0003},
        {"8K length", 63, 6, "000101", 0x0028},
        {"4KA distance", 0, 2, "11", 0x0003},
        {"4KA distance", 1, 4, "1011", 0x000D},
        {"8K distance", 0, 3, "111", 0x0007},
        {"8K distance", 63, 8, "00000000", 0x0000},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " symbol " + std::to_string(c.symbol));
        const std::string set = c.set;
        // The literal set and the symbol sets are separate types, so both branches copy their
        // results into these locals and share the checks below.
        std::uint32_t length = 0;
        std::uint16_t word = 0;
        std::string code;
        if (set == "literal") {
            length = literalSet().bitLength[c.symbol];
            word = literalSet().codeWord[c.symbol];
            code = codeText(literalSet(), c.symbol);
        } else {
            // The row's name picks the table: a prefix other than 4KA or 4KB means 8K, and an
            // ending other than "length" means distances. New rows have to follow this naming.
            const CompressionMode mode = set.starts_with("4KA")   ? CompressionMode::Mode4KA
                                         : set.starts_with("4KB") ? CompressionMode::Mode4KB
                                                                  : CompressionMode::Mode8K;
            const SymbolCodeSet& s = set.ends_with("length") ? lengthSet(mode) : distanceSet(mode);
            length = s.bitLength[c.symbol];
            word = s.codeWord[c.symbol];
            code = codeText(s, c.symbol);
        }
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(word, c.codeWord);
    }
}

// "first-last: length" ranges, as in the format's own table of expanded lists.
std::string rangesText(const std::array<std::uint8_t, SymbolCount>& lengths) {
    std::string text;
    std::size_t first = 0;
    // Runs one step past the last symbol so that the final run is printed too. The bound is tested
    // before lengths[s] is read, which keeps that extra step inside the array.
    for (std::size_t s = 1; s <= SymbolCount; ++s) {
        if (s < SymbolCount && lengths[s] == lengths[first]) continue;
        if (!text.empty()) text += "; ";
        text += std::to_string(first);
        // A run of one symbol prints without a dash, as in "63: 10".
        if (s - 1 != first) {
            text += '-';
            text += std::to_string(s - 1);
        }
        text += ": ";
        text += std::to_string(lengths[first]);
        first = s;
    }
    return text;
}

TEST(CodeSet, ExpandedListsGiveTheirRanges) {
    struct Case {
        std::span<const std::uint8_t> list;
        const char* ranges;
    };
    const Case cases[] = {
        {Distance4KA, "0: 2; 1-2: 4; 3-6: 5; 7-21: 6; 22-47: 7; 48-63: 8"},
        {Distance4KB, "0-1: 3; 2-3: 4; 4-8: 5; 9-21: 6; 22-47: 7; 48-63: 8"},
        {Distance8K, "0-1: 3; 2-4: 4; 5-6: 5; 7-21: 6; 22-47: 7; 48-63: 8"},
        {Length4KA, "0: 1; 1-2: 3; 3: 4; 4-6: 5; 7-8: 6; 9-12: 7; 13-15: 8; 16-19: 9; "
                    "20-23: 10; 24-30: 11; 31-38: 12; 39-43: 13; 44-53: 14; 54-60: 15; "
                    "61-62: 16; 63: 10"},
        {Length4KB, "0: 3; 1: 2; 2-3: 3; 4-6: 4; 7-8: 5; 9-10: 6; 11-14: 7; 15-18: 8; "
                    "19-25: 9; 26-34: 10; 35-44: 11; 45-58: 12; 59-62: 13; 63: 6"},
        {Length8K, "0: 2; 1-3: 3; 4-6: 4; 7-8: 5; 9-10: 6; 11-14: 7; 15-18: 8; 19-25: 9; "
                   "26-34: 10; 35-44: 11; 45-58: 12; 59-62: 13; 63: 6"},
    };
    for (const Case& c : cases) EXPECT_EQ(rangesText(expandLengths(c.list)), c.ranges);
}

TEST(CodeSet, ExpansionStopsAtARunPastTheLastSymbol) {
    // 16 symbols of 1, then 3 runs of 16 (48 symbols, 64 in all), then one more run.
    const std::vector<std::uint8_t> list = {0xF0, 0xF1, 0xF2, 0xF3, 0x04};
    // The high four bits of a list byte are the run count less one, the low four the length less
    // one. 0xF3 is thus 16 symbols of length 4, which fills symbols 48 to 63, and the trailing
    // 0x04 finds no room and changes nothing.
    const auto lengths = expandLengths(list);
    EXPECT_EQ(lengths[63], 4);
    const std::vector<std::uint8_t> overlong = {0xF0, 0xF1, 0xF2, 0xE3, 0x14};
    // 0x14 asks for two symbols of length 5 with one place left. The run is dropped whole, not
    // clipped, so symbol 63 keeps length 0.
    const auto cut = expandLengths(overlong); // 63 symbols, then a run of 2 that does not fit
    EXPECT_EQ(cut[62], 4);
    EXPECT_EQ(cut[63], 0);
}

// In every set the first symbol of the shortest length has the all-ones code, the last symbol
// of the longest length the all-zeros code; within a length, lower symbols get higher codes.
template <std::size_t N> void expectExtremeCodes(const CodeSet<N>& set, const char* name) {
    SCOPED_TRACE(name);
    std::size_t firstShortest = 0;
    std::size_t lastLongest = 0;
    for (std::size_t s = 0; s < N; ++s) {
        // The strict comparison keeps the first of equally short symbols, while the >= below moves
        // on to the last of equally long ones. In the 4KB length set this picks symbol 1 (length
        // 2), not symbol 0 (length 3).
        if (set.bitLength[s] < set.bitLength[firstShortest]) firstShortest = s;
        if (set.bitLength[s] >= set.bitLength[lastLongest]) lastLongest = s;
    }
    EXPECT_EQ(set.codeWord[firstShortest], (1u << set.bitLength[firstShortest]) - 1);
    EXPECT_EQ(set.codeWord[lastLongest], 0);
    for (std::size_t a = 0; a < N; ++a) {
        for (std::size_t b = a + 1; b < N; ++b) {
            if (set.bitLength[a] != set.bitLength[b]) continue;
            // Compare the codes themselves (first bit most significant).
            const std::string ca = codeText(set, a);
            // Code words can't be compared as numbers, since their first bit is the lowest: "1101"
            // is 0xB but "1011" is 0xD. Strings of equal length sort by first bit, and the strict
            // check also rules out duplicate codes within a length.
            const std::string cb = codeText(set, b);
            EXPECT_GT(ca, cb) << "symbols " << a << " and " << b;
        }
    }
}

TEST(CodeSet, ShortestFirstIsAllOnesAndLongestLastAllZeros) {
    expectExtremeCodes(LiteralCodes, "literal");
    expectExtremeCodes(lengthSet(CompressionMode::Mode4KA), "4KA length");
    expectExtremeCodes(lengthSet(CompressionMode::Mode4KB), "4KB length");
    expectExtremeCodes(lengthSet(CompressionMode::Mode8K), "8K length");
    expectExtremeCodes(distanceSet(CompressionMode::Mode4KA), "4KA distance");
    expectExtremeCodes(distanceSet(CompressionMode::Mode4KB), "4KB distance");
    expectExtremeCodes(distanceSet(CompressionMode::Mode8K), "8K distance");
}

TEST(CodeSet, LiteralLengthsByCount) {
    // Indexed by length, so 17 slots cover lengths 0 to 16.
    std::array<int, 17> count{};
    for (std::uint8_t length : LiteralLengths) ++count[length];
    // The counts add up to 256 symbols and fill the code space exactly: in units of 1/8192, 1 code
    // of length 4 takes 512, 11 of length 5 take 2816, and so on down to 74 of length 13, for 8192
    // in total.
    const std::array<int, 17> expected = {0, 0, 0, 0, 1, 11, 20, 21, 16, 7, 5, 10, 91, 74, 0, 0, 0};
    EXPECT_EQ(count, expected);
    EXPECT_EQ(LiteralLengths[0x20], 4);
}

TEST(CodeSet, UnsortedLengthsAreOrderedStably) {
    // Symbol 0 is longer than symbol 1, as in the 4KB length list.
    const std::array<std::uint8_t, 4> lengths = {2, 1, 3, 3};
    // Sorted by length the order is 1, 0, 2, 3, and codes are handed out downwards from all ones.
    // Symbols 2 and 3 tie at length 3, so the lower one gets the higher code.
    const CodeSet<4> set = buildCodeSet(lengths);
    EXPECT_EQ(codeText(set, 1), "1");
    EXPECT_EQ(codeText(set, 0), "01");
    EXPECT_EQ(codeText(set, 2), "001");
    EXPECT_EQ(codeText(set, 3), "000");
}

TEST(Crc32, TableAndCheckValues) {
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
    struct Case {
        std::vector<std::uint8_t> data;
        std::uint32_t crc;
    };
    const std::string digits = "123456789";
    // Empty input gives back the start value, which shows that no final complement is applied.
    const Case cases[] = {
        {{}, 0xFFFFFFFFu},
        {std::vector<std::uint8_t>(digits.begin(), digits.end()), 0x340BC6D9u},
        {std::vector<std::uint8_t>(100, 0), 0x66773935u},
        {{'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'}, 0xFD10A908u},
    };
    for (const Case& c : cases) EXPECT_EQ(crc32(c.data.data(), c.data.size()), c.crc);
    // The stored value is the complement of the common CRC-32.
    EXPECT_EQ(~crc32(reinterpret_cast<const std::uint8_t*>(digits.data()), 9), 0xCBF43926u);
    // Running over two halves gives the same as over the whole.
    const std::uint32_t half =
        crc32Update(Crc32Start, reinterpret_cast<const std::uint8_t*>(digits.data()), 4);
    // This works because the running value is returned uncomplemented and can be passed straight
    // in as the next start.
    EXPECT_EQ(crc32Update(half, reinterpret_cast<const std::uint8_t*>(digits.data()) + 4, 5),
              0x340BC6D9u);
}

// The folded CRC (where the processor multiplies without carries) and the slices agree on every
// length around the fold's blocks and rounds, from unaligned starts and any running value.
TEST(Crc32, FoldedAndPortableAgree) {
    std::vector<std::uint8_t> data(1200);
    std::uint32_t x = 0x9E3779B9u;
    for (std::uint8_t& b : data) {
        // A fixed start value makes the data the same on every run. The top byte is taken because
        // the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    // The bound leaves room for the largest offset: at n = 1197 and offset 2 the last byte read is
    // 1198. Adding 3 on the left also avoids an unsigned subtraction.
    for (std::size_t n = 0; n + 3 <= data.size(); ++n) {
        for (std::size_t offset = 0; offset < 3; ++offset) {
            // Varies the running value with the length; n = 0 leaves Crc32Start itself.
            const std::uint32_t start = Crc32Start ^ static_cast<std::uint32_t>(n * 0x01000193u);
            ASSERT_EQ(crc32Update(start, data.data() + offset, n),
                      crc32UpdatePortable(start, data.data() + offset, n))
                << n << " bytes from " << offset;
        }
    }
#if VORLAK_CRC32_FOLDING
    // The skip comes after the loop above, so crc32Update is still compared on processors without
    // the instruction, and crc32Fold is not called there.
    if (!crc32FoldingAvailable()) GTEST_SKIP() << "no carry-less multiply: only the slices ran";
    // Calls the fold directly, without crc32Update choosing the path, on multiples of 16 from 64
    // up and from an unaligned start.
    for (std::size_t n = 64; n <= 1024; n += 16) {
        ASSERT_EQ(crc32Fold(0x12345678u, data.data() + 1, n),
                  crc32UpdatePortable(0x12345678u, data.data() + 1, n))
            << n;
    }
#else
    GTEST_SKIP() << "no folded CRC on this target: only the slices ran";
#endif
}

} // namespace
} // namespace vorlak

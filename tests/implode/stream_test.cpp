// Worked streams: exact bytes and exact token sequences of small inputs.
#include "format/code_set.h"
#include "implode/pack_entry.h"
#include "implode/token_writer.h"
#include "token_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlak {
namespace {

using test::bytes;
using test::lit;
using test::match;
using test::Token;

constexpr CompressionMode A = CompressionMode::Mode4KA;
constexpr CompressionMode KB = CompressionMode::Mode4KB;
constexpr CompressionMode K8 = CompressionMode::Mode8K;

std::vector<Token> literals(const std::vector<std::uint8_t>& data, std::size_t from,
                            std::size_t to) {
    std::vector<Token> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(lit(data[i]));
    return out;
}

std::vector<Token> concat(std::initializer_list<std::vector<Token>> parts) {
    std::vector<Token> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct StreamCase {
    const char* name;
    CompressionMode mode;
    std::vector<std::uint8_t> data;
    std::vector<Token> tokens;
    std::size_t streamBytes;
};

std::vector<StreamCase> streamCases() {
    const auto sixteen = bytes({0x80, 0x81, 0x82, 0x90, 0x81, 0x82, 0x83, 0x84, 0x85, 0x91, 0x80,
                                0x81, 0x82, 0x83, 0x84, 0x85});
    const auto eighteen = bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x90, 0x80, 0x81, 0x82, 0x83, 0x84,
                                 0x91, 0x80, 0x81, 0x82, 0x83, 0x84, 0x92});
    const auto fifteen = bytes(
        {0x80, 0x81, 0x82, 0x90, 0x81, 0x82, 0x83, 0x84, 0x91, 0x80, 0x81, 0x82, 0x83, 0x84, 0x92});
    const auto twentyOne = bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x90, 0x81, 0x82, 0x83, 0x84, 0x85,
                                  0x86, 0x91, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x92});
    // Mode8K cost test: position 10 has a match of 3 at distance 10 (5 bits of codes), position
    // 11 one of 4 at distance 7. A blank (4-bit literal) gives way, an 'e' (5 bits) does not.
    auto costData = [](int first) {
        return bytes(
            {first, 'b', 'c', '#', 'b', 'c', 'd', 'g', '$', '%', first, 'b', 'c', 'd', 'g', '!'});
    };
    const auto blank = costData(' ');
    const auto e = costData('e');
    const auto tailEnd = bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '#', 'Z', 'A', 'B', 'C'});
    const auto eightLiterals = bytes({'1', '2', '3', '4', '5', '6', '7', '8'});

    return {
        {"100 zeros", A, std::vector<std::uint8_t>(100, 0), {match(100, 320)}, 4},
        {"ABCABCABC",
         KB,
         bytes({'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'}),
         {lit('A'), lit('B'), lit('C'), match(6, 3)},
         6},
        // Each later match takes the oldest candidate that reaches the longest length.
        {"1000 a",
         KB,
         std::vector<std::uint8_t>(1000, 'a'),
         {lit('a'), lit('a'), match(320, 2), match(320, 322), match(320, 642), match(38, 962)},
         15},
        // At 10 the match of 3 at distance 10 gives way to a match of 5 at 11.
        {"16 bytes, look-ahead two longer", A, sixteen,
         concat({literals(sixteen, 0, 4), {match(2, 3)}, literals(sixteen, 6, 11), {match(5, 7)}}),
         13},
        // At 12 two matches of 5 (distances 12 and 6): the nearer one is written.
        {"18 bytes, equal lengths", A, eighteen,
         concat({literals(eighteen, 0, 6), {match(5, 6), lit(0x91), match(5, 6), lit(0x92)}}), 13},
        // At 9 a match of 3, at 10 one of 4: codes of 2 + 3 bits, not above 5, keep the 3.
        {"15 bytes, cost test kept", A, fifteen,
         concat({literals(fifteen, 0, 4),
                 {match(2, 3)},
                 literals(fifteen, 6, 9),
                 {match(3, 9), match(2, 6), lit(0x92)}}),
         13},
        // At 13 a match of 5, at 14 one of 6: codes of 2 + 4 bits, above 5, take the 6.
        {"21 bytes, cost test taken", A, twentyOne,
         concat({literals(twentyOne, 0, 6),
                 {match(4, 5)},
                 literals(twentyOne, 10, 14),
                 {match(6, 8), lit(0x92)}}),
         16},
        {"8K cost test, blank gives way", K8, blank,
         concat({literals(blank, 0, 11), {match(4, 7), lit('!')}}), 0},
        {"8K cost test, e is kept", K8, e,
         concat({literals(e, 0, 10), {match(3, 10)}, literals(e, 13, 16)}), 0},
        // The last searchable position: maxLen is minMatch there.
        {"8K match at the last position", K8, tailEnd,
         concat({literals(tailEnd, 0, 10), {match(3, 10)}}), 0},
        {"4K match at the last position",
         A,
         bytes({'A', 'B', 'C', 'D', '#', 'Z', 'A', 'B'}),
         {lit('A'), lit('B'), lit('C'), lit('D'), lit('#'), lit('Z'), match(2, 6)},
         0},
        {"one byte", A, bytes({7}), {lit(7)}, 2},
        {"two bytes, shorter than 8K's minimum match",
         K8,
         bytes({'a', 'a'}),
         {lit('a'), lit('a')},
         0},
        {"72 bits of literals: no closing bit", A, eightLiterals, literals(eightLiterals, 0, 8), 9},
    };
}

TEST(Stream, WorkedTokenSequences) {
    test::TestEngine t;
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> stream = test::implodeAll(*t.engine, c.mode, c.data);
        const test::Trace trace =
            test::traceTokens(stream, c.mode, static_cast<std::uint32_t>(c.data.size()));
        EXPECT_TRUE(trace.complete);
        EXPECT_EQ(trace.tokens, c.tokens);
        if (c.streamBytes != 0) {
            EXPECT_EQ(stream.size(), c.streamBytes);
        }
        // The stream is ceil(T / 8) bytes; a partial last byte holds a 1 bit after the tokens.
        ASSERT_EQ(stream.size(), (trace.tokenBits + 7) / 8);
        if (trace.tokenBits % 8 != 0) {
            EXPECT_EQ(stream.back() >> (trace.tokenBits % 8), 1) << "closing bit, then zeros";
        }
    }
}

TEST(Stream, WorkedStreamBytes) {
    struct Case {
        const char* name;
        CompressionMode mode;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> prefix;
    };
    const Case cases[] = {
        // 7-bit field 0x7E (flag 0, low distance bits 63), distance code 10010 of symbol 4
        // (D = 319), length code 0000000111 of symbol 63, extra length 35, closing bit at 30.
        {"100 zeros", A, std::vector<std::uint8_t>(100, 0), bytes({0xFE, 0x04, 0xF8, 0x48})},
        // Literals 0x083, 0x085, 0x087 (9 bits each); 7-bit field 0x04 (D = 2), distance code
        // 111, length code 0101 of symbol 4; closing bit at 41.
        {"ABCABCABC", KB, bytes({'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'}),
         bytes({0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03})},
        // Two literals as 6-bit fields 0x0F (flag 1, literal code 11100); 8-bit field 0x02,
        // distance code 111, length code 000101 of symbol 63, extra length 254.
        {"5632 a", K8, std::vector<std::uint8_t>(5632, 'a'), bytes({0xCF, 0x23, 0x70, 0xD4})},
        // 9-bit field 0x00F, closing bit at bit 9.
        {"one byte", A, bytes({7}), bytes({0x0F, 0x02})},
    };
    test::TestEngine t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> stream = test::implodeAll(*t.engine, c.mode, c.data);
        ASSERT_GE(stream.size(), c.prefix.size());
        EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + c.prefix.size()),
                  c.prefix);
    }
}

// The bits of one match token, first stream bit first.
std::string matchBits(CompressionMode mode, std::uint32_t length, std::uint32_t distance) {
    const ModeParameters& p = modeParameters(mode);
    BitWriter bits;
    writeMatch(bits, modeCodeSets(mode), p.minMatch, p.rawDistanceBits, length, distance);
    std::string text;
    for (std::uint32_t i = 0; i < bits.w * 8 + bits.b; ++i) {
        text += ((bits.block[i / 8] >> (i % 8)) & 1u) ? '1' : '0';
    }
    return text;
}

TEST(Stream, MatchFieldsAtTheirBoundaries) {
    struct Case {
        CompressionMode mode;
        std::uint32_t length, distance;
        const char* bits; // flag | low distance bits | distance code | length code | extra
    };
    const Case cases[] = {
        // Length 64 in the 4K modes is symbol 62 (16-bit code of all zeros), no extra byte.
        {A, 64, 2,
         "0"
         "100000"
         "11"
         "0000000000000000"},
        // Length 65 is symbol 63 (code 0000000111) with extra length 0.
        {A, 65, 2,
         "0"
         "100000"
         "11"
         "0000000111"
         "00000000"},
        {A, 320, 2,
         "0"
         "100000"
         "11"
         "0000000111"
         "11111111"},
        // In 8K the boundary lies between 65 (symbol 62) and 66 (symbol 63, extra 0).
        {K8, 65, 2,
         "0"
         "1000000"
         "111"
         "0000000000000"},
        {K8, 66, 2,
         "0"
         "1000000"
         "111"
         "000101"
         "00000000"},
        // Distance W: all low bits set and distance symbol 63 (all zeros, 8 bits).
        {A, 2, 4096,
         "0"
         "111111"
         "00000000"
         "1"},
        {K8, 3, 8192,
         "0"
         "1111111"
         "00000000"
         "11"},
        // The 33-bit worst case: a 16-bit length code after the longest distance fields.
        {A, 63, 4096,
         "0"
         "111111"
         "00000000"
         "0000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " distance " << c.distance);
        EXPECT_EQ(matchBits(c.mode, c.length, c.distance), c.bits);
    }
}

} // namespace
} // namespace vorlak

// The stream reader: hand-built streams field by field, then damaged and arbitrary input.
#include "explode/explode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vorlak {
namespace {

constexpr CompressionMode A = CompressionMode::Mode4KA;
constexpr CompressionMode KB = CompressionMode::Mode4KB;
constexpr CompressionMode K8 = CompressionMode::Mode8K;

// Appends stream bits: fields lowest bit first, codes first bit first as written in the code
// tables.
struct StreamBuilder {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bit = 0;

    void put(std::uint32_t b) {
        if (bit % 8 == 0) bytes.push_back(0);
        bytes.back() = static_cast<std::uint8_t>(bytes.back() | (b << (bit % 8)));
        ++bit;
    }
    StreamBuilder& field(std::uint32_t value, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i) put((value >> i) & 1u);
        return *this;
    }
    StreamBuilder& code(const char* bits) {
        for (const char* p = bits; *p != 0; ++p) put(*p == '1' ? 1u : 0u);
        return *this;
    }
    StreamBuilder& close() {
        if (bit % 8 != 0) put(1);
        return *this;
    }
};

struct ReadResult {
    ExplodeResult result;
    std::vector<std::uint8_t> data;
};

// Reads into a buffer with guard bytes on both sides and checks they stay untouched.
ReadResult read(const std::vector<std::uint8_t>& stream, std::uint32_t size, CompressionMode mode) {
    std::vector<std::uint8_t> buffer(size + 32, 0xA5);
    const ExplodeResult r =
        explodeStreamInMode(stream.data(), stream.size(), size, mode, buffer.data() + 16);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[i], 0xA5);
        EXPECT_EQ(buffer[16 + size + i], 0xA5);
    }
    return {r, std::vector<std::uint8_t>(buffer.begin() + 16, buffer.begin() + 16 + size)};
}

std::vector<std::uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

struct HandBuiltCase {
    const char* name;
    CompressionMode mode;
    StreamBuilder stream;
    std::vector<std::uint8_t> expected;
};

std::vector<HandBuiltCase> handBuiltCases() {
    std::vector<HandBuiltCase> cases;
    {
        StreamBuilder s;
        s.field(0, 1)           // match
            .field(63, 6)       // low distance bits: D = 4 * 64 + 63 = 319, distance 320
            .code("10010")      // distance symbol 4
            .code("0000000111") // length symbol 63
            .field(35, 8)       // extra length: 65 + 35 = 100
            .close();
        cases.push_back(
            {"100 zeros from before the start", A, s, std::vector<std::uint8_t>(100, 0)});
    }
    {
        StreamBuilder s;
        s.field(1, 1)
            .field('A', 8) // literal A
            .field(1, 1)
            .field('B', 8) // literal B
            .field(1, 1)
            .field('C', 8) // literal C
            .field(0, 1)   // match
            .field(2, 6)   // D = 2, distance 3
            .code("111")   // distance symbol 0 (4KB)
            .code("0101")  // length symbol 4: 6 bytes, overlapping their source
            .close();
        cases.push_back({"ABCABCABC", KB, s, text("ABCABCABC")});
    }
    {
        StreamBuilder s;
        s.field(1, 1)
            .field('a', 8) // literal a
            .field(0, 1)   // match
            .field(0, 6)   // D = 0: distance 1, never written by the packer
            .code("11")    // distance symbol 0 (4KA)
            .code("011")   // length symbol 1: 3 bytes
            .close();
        cases.push_back({"distance 1", A, s, text("aaaa")});
    }
    {
        StreamBuilder s;
        s.field(1, 1)
            .code("11100")  // literal a (5-bit code)
            .field(0, 1)    // match
            .field(0, 7)    // D = 0
            .code("111")    // distance symbol 0 (8K)
            .code("000101") // length symbol 63: 66 + extra
            .field(255, 8)  // extra 255: 321, longer than the packer ever writes
            .close();
        cases.push_back({"8K length 321", K8, s, std::vector<std::uint8_t>(322, 'a')});
    }
    {
        StreamBuilder s;
        s.field(0, 1)         // match
            .field(63, 6)     // D = 63 * 64 + 63 = 4095: distance W
            .code("00000000") // distance symbol 63 (4KA)
            .code("1")        // length symbol 0: 2 bytes
            .field(1, 1)
            .field('Q', 8) // literal Q
            .close();
        cases.push_back({"4K distance W from the start", A, s, text(std::string("\0\0Q", 3))});
    }
    {
        StreamBuilder s;
        s.field(0, 1)         // match
            .field(127, 7)    // D = 63 * 128 + 127 = 8191: distance W
            .code("00000000") // distance symbol 63 (8K)
            .code("11")       // length symbol 0: 3 bytes
            .close();
        cases.push_back({"8K distance W from the start", K8, s, std::vector<std::uint8_t>(3, 0)});
    }
    {
        StreamBuilder s;
        s.field(1, 1)
            .field('A', 8) // literal A
            .field(1, 1)
            .field('B', 8) // literal B
            .field(0, 1)   // match
            .field(3, 6)   // D = 3: distance 4, two positions before the start
            .code("11")    // distance symbol 0 (4KA)
            .code("011")   // length symbol 1: 3 bytes (from 0, 0, A)
            .close();
        cases.push_back({"partly before the start", A, s, text(std::string("AB\0\0A", 5))});
    }
    {
        StreamBuilder s;
        for (char c : std::string("12345678")) s.field(1, 1).field(static_cast<std::uint8_t>(c), 8);
        s.close(); // 72 bits: nothing added
        cases.push_back({"whole bytes", A, s, text("12345678")});
    }
    return cases;
}

TEST(Explode, HandBuiltStreams) {
    for (const HandBuiltCase& c : handBuiltCases()) {
        SCOPED_TRACE(c.name);
        const ReadResult r =
            read(c.stream.bytes, static_cast<std::uint32_t>(c.expected.size()), c.mode);
        EXPECT_EQ(r.result, ExplodeResult::Ok);
        EXPECT_EQ(r.data, c.expected);
    }
    // The first two cases are the packer's worked streams.
    EXPECT_EQ(handBuiltCases()[0].stream.bytes,
              (std::vector<std::uint8_t>{0xFE, 0x04, 0xF8, 0x48}));
    EXPECT_EQ(handBuiltCases()[1].stream.bytes,
              (std::vector<std::uint8_t>{0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03}));
}

// The stream ends right behind its last token: its closing 1 bit, zeros to the byte boundary,
// nothing more. Read with StreamEnd::Ignored the same bytes are all accepted.
TEST(Explode, TheStreamEndsRightBehindItsLastToken) {
    struct EndCase {
        const char* name;
        std::size_t base; // a hand-built case
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<HandBuiltCase> built = handBuiltCases();
    auto edited = [&](std::size_t base, auto edit) {
        std::vector<std::uint8_t> bytes = built[base].stream.bytes;
        edit(bytes);
        return bytes;
    };
    const std::size_t wholeBytes = built.size() - 1;
    const EndCase cases[] = {
        // ABCABCABC: 41 bits of tokens, the closing bit is bit 1 of byte 5.
        {"bytes after the stream", 1,
         edited(1,
                [](auto& b) {
                    b.insert(b.end(), {0xFF, 0x00});
                })},
        {"a zero byte after the stream", 1, edited(1, [](auto& b) { b.push_back(0); })},
        {"no closing bit", 1, edited(1, [](auto& b) { b[5] &= 0xFD; })},
        {"a bit above the closing bit", 1, edited(1, [](auto& b) { b[5] |= 0x80; })},
        {"a byte after tokens that end on a boundary", wholeBytes,
         edited(wholeBytes, [](auto& b) { b.push_back(0x01); })},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<std::uint32_t>(built[c.base].expected.size());
        const ReadResult exact = read(c.bytes, size, built[c.base].mode);
        EXPECT_EQ(exact.result, ExplodeResult::WrongEnd);
        EXPECT_EQ(exact.data, built[c.base].expected); // the data were rebuilt all the same
        std::vector<std::uint8_t> out(size);
        EXPECT_EQ(explodeStreamInMode(c.bytes.data(), c.bytes.size(), size, built[c.base].mode,
                                      out.data(), StreamEnd::Ignored),
                  ExplodeResult::Ok);
    }
    // A size whose tokens end early leaves the rest of the stream unread.
    EXPECT_EQ(read(built[1].stream.bytes, 3, KB).result, ExplodeResult::WrongEnd);
}

TEST(Explode, EveryCutOfAStreamIsTruncated) {
    for (const HandBuiltCase& c : handBuiltCases()) {
        SCOPED_TRACE(c.name);
        for (std::size_t n = 0; n < c.stream.bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(c.stream.bytes.begin(), c.stream.bytes.begin() + n);
            EXPECT_EQ(read(cut, static_cast<std::uint32_t>(c.expected.size()), c.mode).result,
                      ExplodeResult::Truncated)
                << n << " bytes";
        }
    }
}

TEST(Explode, ErrorResults) {
    StreamBuilder overrun;
    overrun.field(1, 1)
        .field('a', 8) // literal
        .field(0, 1)
        .field(0, 6) // match, D = 0
        .code("11")  // distance symbol 0
        .code("011") // 3 bytes, one more than the data has left
        .close();
    EXPECT_EQ(read(overrun.bytes, 3, A).result, ExplodeResult::Overrun);
    EXPECT_EQ(read(overrun.bytes, 4, A).result, ExplodeResult::Ok);

    std::vector<std::uint8_t> out(9);
    EXPECT_EQ(explodeStream(handBuiltCases()[1].stream.bytes.data(), 6, 9, 2, out.data()),
              ExplodeResult::BadFlags);
    EXPECT_EQ(explodeStream(handBuiltCases()[1].stream.bytes.data(), 6, 9, 1, out.data()),
              ExplodeResult::Ok);
    EXPECT_EQ(explodeStream(nullptr, 0, 0, 0, nullptr), ExplodeResult::Ok);
    EXPECT_EQ(explodeStream(nullptr, 0, 1, 0, out.data()), ExplodeResult::Truncated);
    // A lone match flag runs out inside its fields.
    EXPECT_EQ(read({0x00}, 1, K8).result, ExplodeResult::Truncated);
}

TEST(Explode, ArbitraryInputNeverEscapesItsBuffers) {
    std::uint64_t seed = 0xE8F1;
    if (const char* s = std::getenv("VORLAK_TEST_SEED")) seed = std::strtoull(s, nullptr, 0);
    std::printf("arbitrary streams with VORLAK_TEST_SEED=%llu\n",
                static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    int counts[5] = {};
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> stream(rng() % 300);
        const int bias = static_cast<int>(rng() % 3); // all-random, mostly-ones, mostly-zeros
        for (auto& b : stream) {
            b = static_cast<std::uint8_t>(rng());
            if (bias == 1) b |= static_cast<std::uint8_t>(rng());
            if (bias == 2) b &= static_cast<std::uint8_t>(rng());
        }
        const auto size = static_cast<std::uint32_t>(rng() % (round % 10 == 0 ? 65281 : 700));
        const auto mode = static_cast<CompressionMode>(rng() % 3);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const ExplodeResult r = read(stream, size, mode).result;
        ASSERT_NE(r, ExplodeResult::BadFlags); // the mode is given
        ++counts[static_cast<int>(r)];
    }
    EXPECT_GT(counts[static_cast<int>(ExplodeResult::Truncated)], 0);
    EXPECT_GT(counts[static_cast<int>(ExplodeResult::Overrun)], 0);
    EXPECT_GT(counts[static_cast<int>(ExplodeResult::WrongEnd)], 0);
}

} // namespace
} // namespace vorlak

// packEntry: the header fields, the flags decision, the mode choice, storing, and the live
// percentage.
#include "explode/explode.h"
#include "format/crc32.h"
#include "implode/literal_sample.h"
#include "implode/pack_entry.h"
#include "token_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlak {
namespace {

using test::bytes;

// Bytes with a given literal code length: 0x09 and 0x22 have 8 bits, 0x0A 7, 0x2B 9,
// 0x20 4, 0x80 13.
std::vector<std::uint8_t> alternating(std::size_t n, std::uint8_t even, std::uint8_t odd) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = (i % 2 == 0) ? even : odd;
    return out;
}

// The flag is 1 when the sampled literals average under 8 bits, and also when there is no sample.
// One 7 among 99 eights sums to 799 over 100 bytes, just under; 7 and 9 alternating sum to 800 and
// give 0.
TEST(LiteralSample, FlagsDecision) {
    std::vector<std::uint8_t> oneShort(100, 0x09);
    oneShort[57] = 0x0A;
    std::vector<std::uint8_t> shortThenLong(12288, 0x80);
    // The first quarter costs 4 bits a byte and the rest 13, so the flag shows which 3072 bytes
    // were sampled.
    std::fill_n(shortThenLong.begin(), 3072, std::uint8_t{0x20});
    const std::string digits = "123456789";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        // Kept apart from data.size() so that the 12287 case can pass one byte less of the same
        // buffer.
        std::size_t length;
        std::uint8_t flags;
    };
    // In the 7, 7, 13 row the two sampled bytes average 7. With the third counted the mean would
    // be 9 and the flag 0.
    const Case cases[] = {
        {"no data", {}, 0, 1},
        {"one byte, no sample", bytes({0x80}), 1, 1},
        {"mean exactly 8", std::vector<std::uint8_t>(100, 0x09), 100, 0},
        {"7 and 9 alternating", alternating(100, 0x0A, 0x2B), 100, 0},
        {"one 7 among 99 of 8", oneShort, 100, 1},
        {"odd last byte left out: 7, 7, 13", bytes({0x0A, 0x0A, 0x80}), 3, 1},
        {"ABCABCABC: sum 51 over 8", bytes({'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'}), 9, 1},
        {"digits: sum 56 over 8", std::vector<std::uint8_t>(digits.begin(), digits.end()), 9, 1},
        {"100 zeros: 11 bits each", std::vector<std::uint8_t>(100, 0), 100, 0},
        {"12287 samples bytes 0 to 3071", shortThenLong, 12287, 1},
        {"12288 samples bytes 9216 to 12287", shortThenLong, 12288, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sampleLiterals(c.data.data(), static_cast<std::uint32_t>(c.length)), c.flags);
    }
}

// Flag 0 gives 4KA at any size in the table. With flag 1 the size decides: 4KB up to 5631 bytes,
// 8K from 5632.
TEST(PackEntry, ModeFollowsFlagsAndSize) {
    struct Case {
        std::uint8_t flags;
        std::uint32_t size;
        CompressionMode mode;
    };
    const Case cases[] = {
        {0, 0, CompressionMode::Mode4KA},   {0, 65280, CompressionMode::Mode4KA},
        {1, 0, CompressionMode::Mode4KB},   {1, 5631, CompressionMode::Mode4KB},
        {1, 5632, CompressionMode::Mode8K}, {1, 65280, CompressionMode::Mode8K},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseMode(c.flags, c.size), c.mode) << c.size;

    // Text around the threshold: the stream reads back only in the chosen mode.
    test::TestEngine t;
    for (std::uint32_t size : {5631u, 5632u}) {
        std::vector<std::uint8_t> data(size);
        // The text has 19 characters, so the remainder never reaches its terminating zero.
        for (std::uint32_t i = 0; i < size; ++i) data[i] = "the disk, the tape "[i % 19];
        std::vector<std::uint8_t> packed(size);
        const PackResult r = packEntry(*t.engine, data.data(), size, packed.data(), size);
        ASSERT_EQ(r.method, MethodImploded);
        ASSERT_EQ(r.flags, 1);
        // PackResult does not report the mode, so it is inferred: the packed bytes must equal
        // those of imploding directly in the expected mode.
        const CompressionMode expected =
            size < 5632 ? CompressionMode::Mode4KB : CompressionMode::Mode8K;
        packed.resize(r.packedSize);
        EXPECT_EQ(packed, test::implodeAll(*t.engine, expected, data)) << size;
    }
}

TEST(PackEntry, HeaderFieldsOfTheWorkedEntries) {
    const std::string digits = "123456789";
    std::vector<std::uint8_t> randomish(1000);
    std::uint32_t x = 1;
    // A fixed start value gives the same bytes on each run. Evenly spread bytes average about 10.7
    // bits as literals, so the stream outgrows its 1000 bytes.
    for (auto& b : randomish) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        // In order: packed size, CRC, method, flags. A CRC of 0 marks a row with no worked value.
        PackResult expected;
        std::string progress;
    };
    // Imploding is kept only if it saves at least a byte: 6 for 9 is kept, 11 for 11 is stored.
    // The check after the loop picks its row by index, cases[5], so a row added earlier in the
    // table shifts it.
    const Case cases[] = {
        {"empty", {}, {0, 0xFFFFFFFFu, MethodStored, 1}, "\b\b00"},
        {"one byte: a 2-byte stream is stored",
         bytes({0x41}),
         {1, 0xFFFFFFFFu, MethodStored, 1},
         "\b\b50"},
        {"100 zeros",
         std::vector<std::uint8_t>(100, 0),
         {4, 0x66773935u, MethodImploded, 0},
         "\b\b99"},
        {"ABCABCABC",
         bytes({'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'}),
         {6, 0xFD10A908u, MethodImploded, 1},
         "\b\b90"},
        {"digits: 11 bytes of literals, stored",
         std::vector<std::uint8_t>(digits.begin(), digits.end()),
         {9, 0x340BC6D9u, MethodStored, 1},
         "\b\b90"},
        // Eight literals and a match of 3: 85 bits, exactly 11 bytes, so stored.
        {"stream exactly as long as the data",
         bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80, 0x81, 0x82}),
         {11, 0, MethodStored, 0},
         "\b\b91"},
        {"stream cut at the capacity", randomish, {1000, 0, MethodStored, 0}, "\b\b99"},
    };
    test::TestEngine t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is shared by all rows and its progress text accumulates, so it is emptied
        // before each.
        t.progress.clear();
        const auto size = static_cast<std::uint32_t>(c.data.size());
        // One byte more than the capacity passed on, as a guard that must still hold 0xEE
        // afterwards.
        std::vector<std::uint8_t> destination(size + 1, 0xEE);
        const PackResult r = packEntry(*t.engine, c.data.data(), size, destination.data(), size);
        EXPECT_EQ(r.packedSize, c.expected.packedSize);
        EXPECT_EQ(r.crc, crc32(c.data.data(), size));
        // Rows without a worked CRC, and the one-byte row, rest on the comparison with crc32
        // above.
        if (c.expected.crc != 0 && size != 1) {
            EXPECT_EQ(r.crc, c.expected.crc);
        }
        EXPECT_EQ(r.method, c.expected.method);
        EXPECT_EQ(r.flags, c.expected.flags);
        EXPECT_EQ(t.progress, c.progress);
        EXPECT_EQ(destination[size], 0xEE) << "nothing past the capacity";
        // A stored entry must hold the plain data even where a stream was tried first and cut at
        // the capacity.
        if (r.method == MethodStored) {
            EXPECT_EQ(std::vector<std::uint8_t>(destination.begin(), destination.begin() + size),
                      c.data);
        }
    }
    // The exact-length case really is 11 bytes when imploded.
    EXPECT_EQ(test::implodeAll(*t.engine, CompressionMode::Mode4KA, cases[5].data).size(), 11u);
}

// The figures follow done * 100 / (size + 1), rounded down, so they stay at two digits and never
// reach 100: one byte gives 100 / 2 = 50, and 99 bytes give 9900 / 100 = 99.
TEST(PackEntry, LivePercentage) {
    struct Case {
        CompressionMode mode;
        std::uint32_t size;
        std::vector<const char*> percents;
    };
    // A figure appears after each full 10240 bytes in 4KA or 6144 in 8K, and once more at the end
    // even if nothing is left, hence two for 10240. For 25000 bytes: 1024000 / 25001 gives 40,
    // 2048000 / 25001 gives 81, then 99.
    const Case cases[] = {
        {CompressionMode::Mode4KA, 0, {"00"}},
        {CompressionMode::Mode4KA, 1, {"50"}},
        {CompressionMode::Mode4KA, 9, {"90"}},
        {CompressionMode::Mode4KA, 98, {"98"}},
        {CompressionMode::Mode4KA, 99, {"99"}},
        {CompressionMode::Mode4KA, 10240, {"99", "99"}},
        {CompressionMode::Mode8K, 6144, {"99", "99"}},
        {CompressionMode::Mode4KA, 20480, {"49", "99", "99"}},
        {CompressionMode::Mode4KA, 25000, {"40", "81", "99"}},
        {CompressionMode::Mode8K,
         65280,
         {"09", "18", "28", "37", "47", "56", "65", "75", "84", "94", "99"}},
    };
    test::TestEngine t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string expected;
        // Two backspaces precede each figure, the first included, so each one overwrites two
        // characters.
        for (const char* p : c.percents) expected += std::string("\b\b") + p;
        t.progress.clear();
        const std::vector<std::uint8_t> data(c.size, 0x33);
        test::implodeAll(*t.engine, c.mode, data);
        EXPECT_EQ(t.progress, expected);
    }
}

} // namespace
} // namespace vorlak

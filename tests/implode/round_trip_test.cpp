// Generated data of every kind and boundary size, packed in every mode and read back.
#include "data_gen.h"
#include "explode/explode.h"
#include "format/crc32.h"
#include "implode/pack_entry.h"
#include "support/zip_check.h"
#include "token_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace vorlak {
namespace {

using test::DataKind;

constexpr DataKind Kinds[] = {DataKind::Random, DataKind::SmallAlphabet, DataKind::Text,
                              DataKind::Runs,   DataKind::Periodic,      DataKind::Structured};
// Sizes below and at the minimum matches, then around the block sizes: 6144 for Mode8K and 10240
// for the 4K modes, with 12288 and 20480 as two full blocks of each.
constexpr std::uint32_t Sizes[] = {0,    1,     2,     3,     5631,  5632,  6143,  6144,
                                   6145, 10239, 10240, 10241, 12287, 12288, 20480, 65280};
constexpr CompressionMode Modes[] = {CompressionMode::Mode4KA, CompressionMode::Mode4KB,
                                     CompressionMode::Mode8K};

TEST(RoundTrip, EveryKindSizeAndMode) {
    const std::uint64_t seed = test::testSeed();
    // Printed on passing runs too, so that a run can be repeated with the same data.
    std::printf("round trips with VORLAK_TEST_SEED=%llu\n", static_cast<unsigned long long>(seed));
    test::TestEngine t; // one engine for all: nothing may carry over between entries
    std::uint64_t n = 0;
    for (DataKind kind : Kinds) {
        for (std::uint32_t size : Sizes) {
            const std::uint64_t caseSeed = seed + 1000 * static_cast<std::uint64_t>(kind) + size;
            SCOPED_TRACE(testing::Message()
                         << test::kindName(kind) << ", " << size << " bytes, seed " << caseSeed);
            const std::vector<std::uint8_t> data = test::generate(kind, size, caseSeed);
            // One byte more than the data: the last byte is a guard that must still be 0xEE after
            // unpacking, which shows that nothing was written past size.
            std::vector<std::uint8_t> back(size + 1, 0xEE);
            for (CompressionMode mode : Modes) {
                SCOPED_TRACE(static_cast<int>(mode));
                const std::vector<std::uint8_t> stream = test::implodeAll(*t.engine, mode, data);
                // Without the refill, a decoder that wrote nothing would pass on the correct bytes
                // left by the previous mode.
                std::fill(back.begin(), back.end(), std::uint8_t{0xEE});
                ASSERT_EQ(
                    explodeStreamInMode(stream.data(), stream.size(), size, mode, back.data()),
                    ExplodeResult::Ok);
                // back is longer than data by the guard byte, so the vectors cannot be compared
                // directly.
                ASSERT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
                ASSERT_EQ(back[size], 0xEE);
                test::expectUnzipDecodes(stream.data(), stream.size(), mode, data.data(), size);
                ++n;
            }
            // The ordinary path: packEntry, then the reader with the entry's flags.
            std::vector<std::uint8_t> packed(size);
            // The output room is exactly size, so an entry may not grow.
            const PackResult r = packEntry(*t.engine, data.data(), size, packed.data(), size);
            ASSERT_LE(r.packedSize, size);
            if (r.method == MethodImploded) {
                ASSERT_EQ(explodeStream(packed.data(), r.packedSize, size, r.flags, back.data()),
                          ExplodeResult::Ok);
                // The check needs a mode, which chooseMode works out from the entry's flags and
                // size.
                test::expectUnzipDecodes(packed.data(), r.packedSize, chooseMode(r.flags, size),
                                         data.data(), size);
            } else {
                // Any other method must hold the data unchanged, so its bytes are copied across as
                // they are.
                ASSERT_EQ(r.packedSize, size);
                std::copy_n(packed.begin(), size, back.begin());
            }
            // Both branches leave the unpacked bytes in back, so this one check ties the reported
            // CRC to what a reader would get.
            EXPECT_EQ(crc32(back.data(), size), r.crc);
        }
    }
    // 6 kinds, 16 sizes and 3 modes make 288 round trips; a smaller count means that a combination
    // was skipped.
    EXPECT_EQ(n, std::size(Kinds) * std::size(Sizes) * std::size(Modes));
}

// 7000 bytes take two blocks in Mode8K but fit in one in the 4K modes, so the repeats also cross a
// block edge.
TEST(RoundTrip, PeriodsOneToForty) {
    test::TestEngine t;
    for (std::uint32_t period = 1; period <= 40; ++period) {
        std::vector<std::uint8_t> data(7000);
        for (std::size_t i = 0; i < data.size(); ++i) {
            // 37 is odd, so the values within a period are all different modulo 256 and no shorter
            // period hides inside. Period 3 repeats 3, 40, 77.
            data[i] = static_cast<std::uint8_t>((i % period) * 37 + period);
        }
        for (CompressionMode mode : Modes) {
            SCOPED_TRACE(testing::Message()
                         << "period " << period << " mode " << static_cast<int>(mode));
            const std::vector<std::uint8_t> stream = test::implodeAll(*t.engine, mode, data);
            std::vector<std::uint8_t> back(data.size());
            ASSERT_EQ(explodeStreamInMode(stream.data(), stream.size(),
                                          static_cast<std::uint32_t>(data.size()), mode,
                                          back.data()),
                      ExplodeResult::Ok);
            ASSERT_EQ(back, data);
            test::expectUnzipDecodes(stream.data(), stream.size(), mode, data.data(), data.size());
        }
    }
}

// The used engine also keeps its state from one mode to the next, while the fresh one is made anew
// for each mode. The small entry differs in kind and seed from the big one and fills less than one
// block, so a stream that depended on earlier data would be likely to differ.
TEST(RoundTrip, AFreshEngineAndAUsedOneGiveTheSameStream) {
    const std::uint64_t seed = test::testSeed();
    test::TestEngine used;
    const auto big = test::generate(DataKind::Text, 65280, seed);
    const auto small = test::generate(DataKind::Structured, 3000, seed + 1);
    for (CompressionMode mode : Modes) {
        test::implodeAll(*used.engine, mode, big); // leaves a full window behind
        test::TestEngine fresh;
        EXPECT_EQ(test::implodeAll(*used.engine, mode, small),
                  test::implodeAll(*fresh.engine, mode, small));
    }
}

} // namespace
} // namespace vorlak

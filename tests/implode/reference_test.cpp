// Every shortcut of the engine (index, tags, tie skipping, border-table scan) must leave the
// stream exactly as the plain rules give it.
#include "data_gen.h"
#include "reference_packer.h"
#include "token_trace.h"

#include <gtest/gtest.h>

#include "implode/match_index.h"

#include <array>
#include <cstdio>
#include <initializer_list>

namespace vorlak {
namespace {

using test::bytes;

constexpr CompressionMode Modes[] = {CompressionMode::Mode4KA, CompressionMode::Mode4KB,
                                     CompressionMode::Mode8K};

// Each kind of data at each size, in every mode: the engine's stream equals the plain rules'.
// A case's data comes from seed + step * size + kind, which the trace prints.
void expectReferenceStreams(std::initializer_list<test::DataKind> kinds,
                            std::initializer_list<std::uint32_t> sizes, std::uint64_t seed,
                            std::uint64_t step) {
    test::TestEngine t;
    for (test::DataKind kind : kinds) {
        for (std::uint32_t size : sizes) {
            const std::uint64_t caseSeed = seed + step * size + static_cast<std::uint64_t>(kind);
            const std::vector<std::uint8_t> data = test::generate(kind, size, caseSeed);
            for (CompressionMode mode : Modes) {
                SCOPED_TRACE(testing::Message()
                             << test::kindName(kind) << ", " << size << " bytes, seed " << caseSeed
                             << ", mode " << static_cast<int>(mode));
                ASSERT_EQ(test::implodeAll(*t.engine, mode, data),
                          test::referenceImplode(data, mode));
            }
        }
    }
}

TEST(Reference, GivesTheWorkedStreams) {
    const std::vector<std::uint8_t> abc = {'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'};
    EXPECT_EQ(test::referenceImplode(std::vector<std::uint8_t>(100, 0), CompressionMode::Mode4KA),
              test::bytes({0xFE, 0x04, 0xF8, 0x48}));
    EXPECT_EQ(test::referenceImplode(abc, CompressionMode::Mode4KB),
              test::bytes({0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03}));
    EXPECT_EQ(test::referenceImplode(std::vector<std::uint8_t>(1000, 'a'), CompressionMode::Mode4KB)
                  .size(),
              15u);
}

TEST(Reference, EngineGivesThePlainRulesStream) {
    const std::uint64_t seed = test::testSeed();
    std::printf("reference comparison with VORLAK_TEST_SEED=%llu\n",
                static_cast<unsigned long long>(seed));
    expectReferenceStreams(
        {test::DataKind::Random, test::DataKind::SmallAlphabet, test::DataKind::Text,
         test::DataKind::Runs, test::DataKind::Periodic, test::DataKind::Structured},
        {0u, 1u, 2u, 3u, 4u, 100u, 5631u, 6144u, 6145u, 10240u, 12289u}, seed, 7);
}

TEST(Reference, DataAcrossIndexBuilds) {
    // One index build serves four blocks of the 4K modes (40960 bytes) and six of the 8K mode
    // (36864 bytes): sizes at those edges, and at those of fewer blocks, end the data just
    // before, at and after them; the longest entry takes two builds in every mode.
    expectReferenceStreams({test::DataKind::Text, test::DataKind::Runs},
                           {18431u, 18432u, 18433u, 20479u, 20480u, 20481u, 30720u, 36863u, 36864u,
                            36865u, 40959u, 40960u, 40961u, 65280u},
                           test::testSeed(), 11);
}

TEST(Reference, ZerosEarlyInTheSecondBlock) {
    // The second block of the 8K mode reaches the zeros from MaxMatch before the data, however far
    // the first block's last match ran into it; the first block does not. Zeros early in the
    // second block find them as the oldest candidates reaching the longest match. The first block
    // is text whose end varies, so its last match ends at different places.
    test::TestEngine t;
    for (std::uint32_t shift = 0; shift < 24; ++shift) {
        std::vector<std::uint8_t> data = test::generate(test::DataKind::Text, 6144 + shift, shift);
        data.insert(data.end(), 700 + 37 * shift, 0);
        const std::vector<std::uint8_t> tail = test::generate(test::DataKind::Text, 3000, shift);
        data.insert(data.end(), tail.begin(), tail.end());
        SCOPED_TRACE(shift);
        ASSERT_EQ(test::implodeAll(*t.engine, CompressionMode::Mode8K, data),
                  test::referenceImplode(data, CompressionMode::Mode8K));
    }
}

TEST(Reference, IncompressibleDataThatFillsABuild) {
    // Random bytes leave positions unmatched, so the blocks are searched to their last position.
    // A build indexes the most positions where the data ends one byte short of filling its blocks:
    // those of the 4K modes (four blocks a build) at 40959 bytes, those of the 8K mode (six
    // blocks) at 36863. Sizes a little below and at these edges, and at those of fewer blocks,
    // in every mode.
    const std::uint64_t seed = test::testSeed();
    test::TestEngine t;
    for (std::uint32_t size :
         {18431u, 20100u, 20352u, 20479u, 20480u, 30719u, 36700u, 36863u, 40800u, 40959u}) {
        const std::vector<std::uint8_t> data = test::generate(test::DataKind::Random, size, seed);
        for (CompressionMode mode : Modes) {
            SCOPED_TRACE(testing::Message()
                         << size << " bytes, seed " << seed << ", mode " << static_cast<int>(mode));
            ASSERT_EQ(test::implodeAll(*t.engine, mode, data), test::referenceImplode(data, mode));
        }
    }
}

TEST(Reference, RepetitiveDataWhereTheShortcutsWork) {
    // Growing runs and periods with stray bytes: ties, long matches and border-table scans.
    std::vector<std::uint8_t> data;
    std::uint32_t x = 99;
    for (std::uint32_t n = 1; data.size() < 15000; ++n) {
        const std::uint32_t period = 1 + (x = x * 1103515245u + 12345u) % 9;
        const std::uint32_t stretch = (x >> 8) % 200;
        for (std::uint32_t i = 0; i < stretch; ++i)
            data.push_back(static_cast<std::uint8_t>('a' + i % period));
        data.push_back(static_cast<std::uint8_t>(x >> 24));
    }
    test::TestEngine t;
    for (CompressionMode mode : Modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_EQ(test::implodeAll(*t.engine, mode, data), test::referenceImplode(data, mode));
    }
}

TEST(Reference, RunsOfOneByteAroundTheirEdges) {
    // Runs of 'a' whose lengths sit at the edges of the run walk (the tag width, the long-match
    // limit, the length codes, maxLen and past it), each followed by a stray byte or by entries
    // that share the run's key: 5E D0 (2-byte key of "aa"), 5B 93 61 and 61 60 86 (3-byte key of
    // "aaa"; the second starts with 'a'), and 62 59, 62 59 61 and 61 60 62, whose sums equal those
    // of "aa" and "aaa". The sizes put runs across block ends and at the end of the data, where
    // maxLen shrinks to the minimum match.
    const std::uint32_t lengths[] = {1,  2,  3,  4,  7,   8,   9,   15,  16,  17,  18,
                                     33, 64, 65, 66, 100, 318, 319, 320, 321, 322, 700};
    const std::vector<std::uint8_t> followers[] = {bytes({'Z'}),
                                                   bytes({'Y'}),
                                                   bytes({0x62, 0x59}),
                                                   bytes({0x62, 0x59, 0x61}),
                                                   bytes({0x61, 0x60, 0x62}),
                                                   bytes({0x61, 0x60, 0x62, 0x61, 0x60, 0x62}),
                                                   bytes({0x5B, 0x93, 0x61}),
                                                   bytes({0x61, 0x60, 0x86}),
                                                   bytes({0x61, 0x60, 0x86, 0x61, 0x60, 0x86}),
                                                   bytes({0x5E, 0xD0}),
                                                   bytes({0x00})};
    std::vector<std::uint8_t> data;
    std::uint32_t x = 2024;
    while (data.size() < 26000) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t length = lengths[(x >> 8) % std::size(lengths)];
        data.insert(data.end(), length, 'a');
        const std::vector<std::uint8_t>& follower = followers[(x >> 20) % std::size(followers)];
        data.insert(data.end(), follower.begin(), follower.end());
    }
    test::TestEngine t;
    for (std::uint32_t size : {26000u, 10245u, 6150u}) {
        std::vector<std::uint8_t> piece(data.begin(), data.begin() + size);
        piece.insert(piece.end(), 300, 'a');
        for (CompressionMode mode : Modes) {
            SCOPED_TRACE(testing::Message() << size << " bytes, mode " << static_cast<int>(mode));
            ASSERT_EQ(test::implodeAll(*t.engine, mode, piece),
                      test::referenceImplode(piece, mode));
        }
    }
}

// The triple with first byte `first` whose 3-byte key is `key`: for each first byte there is one.
std::array<std::uint8_t, 3> tripleOfKey(std::uint32_t key, std::uint8_t first) {
    const std::uint32_t rest =
        (key - first * ThreeByteContext::FirstFactor) & (ThreeByteContext::keyCount - 1);
    const std::array<std::uint8_t, 3> triple = {first, static_cast<std::uint8_t>(rest >> 8),
                                                static_cast<std::uint8_t>(rest)};
    EXPECT_EQ(ThreeByteContext::key(triple.data()), key);
    return triple;
}

TEST(Reference, TriplesThatShareAKey) {
    // Groups of the 3-byte key that hold several triples are ordered by first byte when a search
    // meets one (match_index.h): random triples of one key, and runs of 'a' whose end groups
    // (the key of "aaX") and run group ("aaa") hold triples of other first bytes, in every mode.
    const std::uint8_t aaa[] = {'a', 'a', 'a'};
    const std::uint32_t runKey = ThreeByteContext::key(aaa);
    std::vector<std::array<std::uint8_t, 3>> crowd;
    for (std::uint32_t first : {0x00, 0x20, 0x41, 0x61, 0x62, 0x7A, 0xC3}) {
        crowd.push_back(tripleOfKey(runKey, static_cast<std::uint8_t>(first)));
    }
    std::vector<std::uint8_t> triples;
    std::uint32_t x = 31;
    while (triples.size() < 20000) {
        x = x * 1103515245u + 12345u;
        const auto& t = crowd[(x >> 16) % crowd.size()];
        triples.insert(triples.end(), t.begin(), t.end());
    }

    std::vector<std::uint8_t> runs;
    const std::uint8_t ends[] = {'b', 'Z', 0x00};
    while (runs.size() < 26000) {
        x = x * 1103515245u + 12345u;
        const std::uint8_t end = ends[(x >> 8) % std::size(ends)];
        runs.insert(runs.end(), 3 + (x >> 12) % 40, 'a');
        runs.push_back(end);
        const std::uint8_t aaEnd[] = {'a', 'a', end};
        const std::uint32_t key = (x >> 20) % 2 == 0 ? ThreeByteContext::key(aaEnd) : runKey;
        const auto t = tripleOfKey(key, static_cast<std::uint8_t>(0x30 + (x >> 24) % 8));
        runs.insert(runs.end(), t.begin(), t.end());
    }
    test::TestEngine t;
    for (const std::vector<std::uint8_t>* data : {&triples, &runs}) {
        for (std::uint32_t size : {6150u, 20000u}) {
            const std::vector<std::uint8_t> piece(data->begin(), data->begin() + size);
            for (CompressionMode mode : Modes) {
                SCOPED_TRACE(testing::Message() << (data == &runs ? "runs, " : "triples, ") << size
                                                << " bytes, mode " << static_cast<int>(mode));
                ASSERT_EQ(test::implodeAll(*t.engine, mode, piece),
                          test::referenceImplode(piece, mode));
            }
        }
    }
}

} // namespace
} // namespace vorlak

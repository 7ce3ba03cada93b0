// The speed-ups of the match search are shortcuts only: with all of them, with each one turned
// off alone and with none (the plain walk), every stream must come out the same, byte for byte.
#include "data_gen.h"
#include "explode/explode.h"
#include "implode/pack_entry.h"
#include "token_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlak {
namespace {

using test::bytes;

constexpr CompressionMode Modes[] = {CompressionMode::Mode4KA, CompressionMode::Mode4KB,
                                     CompressionMode::Mode8K};

struct Variant {
    const char* name;
    std::uint8_t off; // the SpeedUp values turned off
};
constexpr Variant Variants[] = {
    {"without the border scan", static_cast<std::uint8_t>(SpeedUp::BorderScan)},
    {"without the run walk", static_cast<std::uint8_t>(SpeedUp::RunWalk)},
    {"without the tag scan", static_cast<std::uint8_t>(SpeedUp::TagScan)},
    {"without the early test", static_cast<std::uint8_t>(SpeedUp::EarlyTest)},
    {"without the period walk", static_cast<std::uint8_t>(SpeedUp::PeriodWalk)},
    {"without the run-end search", static_cast<std::uint8_t>(SpeedUp::RunEnd)},
    {"plain walk", 0x3F},
};

void expectSameWithEachSpeedUpOff(const std::vector<std::uint8_t>& data, const std::string& name) {
    test::TestEngine fast;
    test::TestEngine slower;
    for (CompressionMode mode : Modes) {
        SCOPED_TRACE(name + ", mode " + std::to_string(static_cast<int>(mode)));
        const std::vector<std::uint8_t> a = test::implodeAll(*fast.engine, mode, data);
        for (const Variant& v : Variants) {
            SCOPED_TRACE(v.name);
            slower.engine->searchOptions.off = v.off;
            ASSERT_EQ(test::implodeAll(*slower.engine, mode, data), a);
        }
        std::vector<std::uint8_t> back(data.size());
        ASSERT_EQ(explodeStreamInMode(a.data(), a.size(), static_cast<std::uint32_t>(data.size()),
                                      mode, back.data()),
                  ExplodeResult::Ok);
        ASSERT_EQ(back, data);
    }
}

void append(std::vector<std::uint8_t>& out, std::size_t n, std::uint8_t value) {
    out.insert(out.end(), n, value);
}

TEST(SpeedUps, RunsOfGrowingLength) {
    // Runs of one value that follow earlier, shorter runs of it: many long candidates.
    std::vector<std::uint8_t> data;
    for (std::size_t n = 1; data.size() < 30000; n += 7) {
        append(data, n % 400, 'a');
        data.push_back(static_cast<std::uint8_t>('0' + n % 10));
    }
    expectSameWithEachSpeedUpOff(data, "growing runs");
}

TEST(SpeedUps, PeriodicDataAndNearMisses) {
    for (std::uint32_t period = 1; period <= 40; ++period) {
        std::vector<std::uint8_t> data;
        std::uint32_t x = period;
        while (data.size() < 12000) {
            // Stretches of the pattern of varying length, broken by a stray byte.
            const std::uint32_t stretch = 17 + (x = x * 1103515245u + 12345u) % 300;
            for (std::uint32_t i = 0; i < stretch; ++i)
                data.push_back("abcabd0123ZZ"[i % period % 12]);
            data.push_back(static_cast<std::uint8_t>(x >> 24));
        }
        expectSameWithEachSpeedUpOff(data, "period " + std::to_string(period));
    }
}

TEST(SpeedUps, GeneratedRepetitiveData) {
    const std::uint64_t seed = test::testSeed();
    for (test::DataKind kind : {test::DataKind::Runs, test::DataKind::Periodic,
                                test::DataKind::Text, test::DataKind::SmallAlphabet}) {
        expectSameWithEachSpeedUpOff(test::generate(kind, 40000, seed),
                                     test::kindName(kind) + " seed " + std::to_string(seed));
    }
}

TEST(SpeedUps, ShortPeriodsBrokenByStrayBytes) {
    // Stretches of a short period broken every 18 to 40 bytes (now and then far later, past the
    // longest match). In "aabab" the entries of "ab" come twice per period, and in
    // 61 61 61 62 C3 2A the entries of 62 C3 2A share the 3-byte key of those of "aaa"
    // (match_index.h), so same-phase entries have others between them.
    const std::vector<std::uint8_t> units[] = {
        bytes({0x90, 0xA7}),
        bytes({'e', 'a'}),
        bytes({0x90, 0xA7, 0x13}),
        bytes({'e', 'a', 't'}),
        bytes({'a', 'a', 'b', 'a', 'b'}),
        bytes({0x61, 0x61, 0x61, 0x62, 0xC3, 0x2A}),
        bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}),
    };
    std::uint32_t x = 7;
    for (const std::vector<std::uint8_t>& unit : units) {
        std::vector<std::uint8_t> data;
        while (data.size() < 30000) {
            x = x * 1103515245u + 12345u;
            const std::uint32_t stretch =
                (x >> 28) == 0 ? 300 + (x >> 8) % 200 : 18 + (x >> 8) % 23;
            for (std::uint32_t i = 0; i < stretch; ++i) data.push_back(unit[i % unit.size()]);
            data.push_back(static_cast<std::uint8_t>(x >> 16));
        }
        expectSameWithEachSpeedUpOff(data, "period " + std::to_string(unit.size()));
    }
}

// The same with the stray bytes drawn from two values, so that many candidates match past the
// pattern's first stray byte (ties among them, and some reaching the longest match), and with
// stretches now and then as long as the longest before them or one longer, so that no candidate
// is as long as the pattern's period lasts and the longest ones tie.
TEST(SpeedUps, ShortPeriodsBrokenByFewStrayValues) {
    const std::vector<std::uint8_t> units[] = {
        bytes({'e', 'a'}),
        bytes({0x90, 0xA7, 0x13}),
        bytes({'a', 'a', 'b', 'a', 'b'}),
    };
    std::uint32_t x = 5;
    for (const std::vector<std::uint8_t>& unit : units) {
        std::vector<std::uint8_t> data;
        std::uint32_t longest = 20;
        while (data.size() < 30000) {
            x = x * 1103515245u + 12345u;
            const std::uint32_t kind = (x >> 28) % 8;
            const std::uint32_t stretch = kind == 0   ? longest += (x >> 20) % 2
                                          : kind == 1 ? 300 + (x >> 8) % 200
                                                      : 18 + (x >> 8) % 23;
            for (std::uint32_t i = 0; i < stretch; ++i) data.push_back(unit[i % unit.size()]);
            data.push_back((x >> 16) % 2 == 0 ? 0x21 : 0xE4);
        }
        expectSameWithEachSpeedUpOff(data, "period " + std::to_string(unit.size()));
    }
    // Stretches of 30 after stray bytes met once, then one of 80 before bytes met once: from its
    // start no candidate reaches the pattern's period, and the nearest of the equally long
    // earlier stretches wins.
    std::vector<std::uint8_t> data;
    for (std::uint8_t stray = 0x80; stray < 0x98; ++stray) {
        for (int i = 0; i < 30; ++i) data.push_back("ea"[i % 2]);
        data.push_back(stray);
    }
    for (int i = 0; i < 80; ++i) data.push_back("ea"[i % 2]);
    for (std::uint8_t b = 0xA0; b < 0xC0; ++b) data.push_back(b);
    expectSameWithEachSpeedUpOff(data, "stretches of 30, then 80");
}

// Binary-like data: stretches of one value of many lengths (so that the value's group is large),
// each followed by one of a few bytes, between random bytes. Patterns that start with a run then
// find candidates longer than the run, ties only (some runs just shorter than the pattern's, so
// that a tie is looked for past several entries), or no run as long. The end bytes include those
// whose end group shares its 3-byte key with the group of zeros (52 52 62 and A4 A4 C4; a 2-byte
// key is the pair itself), and the data ends inside a run, where the end group is not indexed.
TEST(SpeedUps, RunsEndingInFewWays) {
    const std::uint8_t endings[] = {0x62, 0x01, 0xC4, 0x48, 0x00};
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x52}, std::uint8_t{0xA4}}) {
        std::vector<std::uint8_t> data;
        std::uint32_t x = 11u + value;
        while (data.size() < 45000) {
            x = x * 1103515245u + 12345u;
            const std::uint32_t kind = (x >> 8) % 8;
            const std::uint32_t length = kind < 5 ? 2 + (x >> 12) % 12 : 12 + (x >> 12) % 60;
            append(data, length, value);
            data.push_back(endings[(x >> 20) % 5]);
            for (std::uint32_t i = (x >> 24) % 6; i > 0; --i) {
                x = x * 1103515245u + 12345u;
                data.push_back(static_cast<std::uint8_t>(x >> 24));
            }
        }
        append(data, 37, value);
        expectSameWithEachSpeedUpOff(data, "runs of " + std::to_string(value));
    }
}

// Inside a scan over a run of 'a', an entry of the same key but another first byte passes the
// two-byte test at offsets B - 2 and B - 1, matches no byte, and is followed directly by its
// neighbour in the group. A 2-byte key is the pair itself, so only the 3-byte context has such
// entries: for "aaa" (key 21560) 62 C3 2A and 00 54 38 (match_index.h). A scan that reused the
// border of an empty stretch would start comparing before the pattern there; the stray bytes
// 5E D0 56 break the runs in both contexts.
TEST(SpeedUps, EntryThatMatchedNoByteFollowedByItsNeighbour) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> between;
    };
    const Case cases[] = {
        {"stray bytes", bytes({0x5E, 0xD0, 0x56})},
        {"3-byte key", bytes({0x62, 0xC3, 0x2A})},
        {"two of the 3-byte key", bytes({0x62, 0xC3, 0x2A, 0x00, 0x54, 0x38})},
        {"both", bytes({0x5E, 0xD0, 0x56, 0x62, 0xC3, 0x2A})},
    };
    for (const Case& c : cases) {
        for (std::size_t first : {20u, 40u, 100u}) {
            std::vector<std::uint8_t> data;
            append(data, first, 'a');
            data.push_back('Z');
            data.insert(data.end(), c.between.begin(), c.between.end());
            append(data, first, 'a');
            data.push_back('Y');
            append(data, 2 * first + 50, 'a');
            data.push_back('X');
            data.insert(data.end(), c.between.begin(), c.between.end());
            append(data, 3 * first, 'a');
            expectSameWithEachSpeedUpOff(data, std::string(c.name) + " " + std::to_string(first));
        }
    }
}

} // namespace
} // namespace vorlak

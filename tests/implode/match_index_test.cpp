#include "implode/match_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlak {
namespace {

// The indexed positions of key k: its group runs from groupStart[k] as long as the entries have
// that key (groups lie in the order the build met their keys, not in key order).
template <class Context>
std::vector<std::uint32_t> group(const MatchIndex& index, const std::vector<std::uint8_t>& w,
                                 std::uint32_t key) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t i = index.groupStart[key];
         i < index.positions.size() && index.positions[i] + Context::minMatch <= w.size() &&
         Context::key(w.data() + index.positions[i]) == key;
         ++i) {
        if (!positions.empty() && index.positions[i] <= positions.back()) break;
        positions.push_back(index.positions[i]);
    }
    return positions;
}

// Indexes every position of w whose key lies within it. The build reads the tag bytes after
// the last position too, which the engine's window has room for; here 8 spare bytes do.
template <class Context> void build(MatchIndex& index, const std::vector<std::uint8_t>& w) {
    std::vector<std::uint8_t> padded = w;
    padded.resize(w.size() + 8);
    buildMatchIndex<Context>(index, padded.data(), 0,
                             static_cast<std::uint32_t>(w.size() - Context::minMatch));
}

TEST(MatchIndex, Keys) {
    // 2-byte: the pair itself, a + 256 * b; no two pairs share a key.
    const std::uint8_t a[] = {0x00, 0x25}, b[] = {0x01, 0x00}, ff[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(TwoByteContext::key(a), 0x2500u);
    EXPECT_EQ(TwoByteContext::key(b), 0x01u);
    EXPECT_EQ(TwoByteContext::key(ff), 0xFFFFu);
    // 3-byte: (0x9E37 * a + 256 * b + c) mod 65536; "aaa" shares its key with 62 C3 2A and
    // 00 54 38, one triple for each first byte.
    const std::uint8_t c[] = {0x61, 0x61, 0x61}, d[] = {0x62, 0xC3, 0x2A}, e[] = {0x00, 0x54, 0x38};
    EXPECT_EQ(ThreeByteContext::key(c), 21560u);
    EXPECT_EQ(ThreeByteContext::key(d), 21560u);
    EXPECT_EQ(ThreeByteContext::key(e), 21560u);
    EXPECT_EQ(ThreeByteContext::key(ff), 39112u);
    const std::uint8_t zeros[] = {0, 0, 0};
    EXPECT_EQ(ThreeByteContext::key(zeros), 0u);
    EXPECT_EQ(TwoByteContext::key(zeros), 0u);
}

// Every position of w lies in the group of its key computed one at a time, and every group is
// one ascending run of entries.
template <class Context>
void expectGroupsOfPlainKeys(MatchIndex& index, const std::vector<std::uint8_t>& w) {
    build<Context>(index, w);
    const auto positions = static_cast<std::uint32_t>(w.size() - Context::minMatch + 1);
    for (std::uint32_t p = 0; p < positions; ++p) {
        const std::uint32_t key = Context::key(w.data() + p);
        ASSERT_EQ(index.positions[index.slot[p]], p);
        for (std::uint32_t i = index.groupStart[key]; i < index.slot[p]; ++i) {
            ASSERT_EQ(Context::key(w.data() + index.positions[i]), key) << p;
            ASSERT_LT(index.positions[i], index.positions[i + 1]) << p;
        }
    }
}

TEST(MatchIndex, VectorAndPlainKeysAgree) {
    // The build computes keys eight at a time; its groups must hold exactly the positions whose
    // key, computed one at a time, is theirs, whatever the byte values.
    std::vector<std::uint8_t> w(700);
    std::uint32_t x = 77;
    for (auto& byte : w) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    w[100] = w[101] = w[102] = 0xFF;
    MatchIndex index;
    expectGroupsOfPlainKeys<TwoByteContext>(index, w);
    expectGroupsOfPlainKeys<ThreeByteContext>(index, w);
}

TEST(MatchIndex, ABuildLeavesNoCountsToTheNext) {
    // A build clears only the parts of the key table that the one before it wrote: builds over
    // other bytes, other sizes and the other context, one after another on one index, must each
    // give exact groups.
    MatchIndex index;
    std::uint32_t x = 5;
    for (std::uint32_t round = 0; round < 6; ++round) {
        std::vector<std::uint8_t> w(200 + 900 * round);
        const std::uint32_t spread = round % 2 == 0 ? 256 : 3 + round;
        for (auto& byte : w) {
            byte = static_cast<std::uint8_t>(((x = x * 1103515245u + 12345u) >> 16) % spread);
        }
        if (round % 3 == 2) {
            expectGroupsOfPlainKeys<ThreeByteContext>(index, w);
        } else {
            expectGroupsOfPlainKeys<TwoByteContext>(index, w);
        }
    }
}

TEST(MatchIndex, SharedKeysShareAGroupInAscendingOrder) {
    MatchIndex index;
    // Positions 1 and 4 hold the pair 00 25; 01 00 at position 3 has a key of its own.
    const std::vector<std::uint8_t> pairs = {0x41, 0x00, 0x25, 0x01, 0x00, 0x25, 0x41};
    build<TwoByteContext>(index, pairs);
    EXPECT_EQ(group<TwoByteContext>(index, pairs, 0x2500), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(group<TwoByteContext>(index, pairs, 0x0001), (std::vector<std::uint32_t>{3}));

    // Equal keys ascend whatever the order in the data: 41 42 41 42.
    const std::vector<std::uint8_t> repeated = {0x41, 0x42, 0x41, 0x42};
    build<TwoByteContext>(index, repeated);
    EXPECT_EQ(group<TwoByteContext>(index, repeated, 0x4241), (std::vector<std::uint32_t>{0, 2}));

    const std::vector<std::uint8_t> triples = {0x61, 0x61, 0x61, 0x62, 0xC3, 0x2A, 0x00};
    build<ThreeByteContext>(index, triples);
    EXPECT_EQ(group<ThreeByteContext>(index, triples, 21560), (std::vector<std::uint32_t>{0, 3}));
}

TEST(MatchIndex, GroupsAreRunsThatCoverEveryPositionOnce) {
    std::vector<std::uint8_t> w(3008); // 8 spare bytes for the last tags
    std::uint32_t x = 12345;
    for (auto& byte : w) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    MatchIndex index;
    const std::uint32_t lo = 100, end = 2900;
    buildMatchIndex<ThreeByteContext>(index, w.data(), lo, end);
    std::vector<int> seen(w.size(), 0);
    std::vector<int> runsOfKey(65536, 0);
    std::uint32_t previousKey = 0;
    for (std::uint32_t i = 0; i <= end - lo; ++i) {
        const std::uint32_t p = index.positions[i];
        ASSERT_GE(p, lo);
        ASSERT_LE(p, end);
        ++seen[p];
        const std::uint32_t key = ThreeByteContext::key(w.data() + p);
        if (i > 0 && key == previousKey) {
            ASSERT_GT(p, index.positions[i - 1]);
        } else {
            ++runsOfKey[key];
            EXPECT_EQ(index.groupStart[key], i);
        }
        EXPECT_EQ(index.slot[p], i);
        EXPECT_EQ(index.tags[i], windowTag(w.data() + p));
        previousKey = key;
    }
    for (std::uint32_t p = lo; p <= end; ++p) EXPECT_EQ(seen[p], 1);
    for (int runs : runsOfKey) EXPECT_LE(runs, 1);
}

TEST(MatchIndex, OnePositionAndTheZeroGroup) {
    MatchIndex index;
    const std::vector<std::uint8_t> w(400, 0);
    buildMatchIndex<TwoByteContext>(index, w.data(), 7, 7);
    EXPECT_EQ(group<TwoByteContext>(index, w, 0), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(index.groupStart[0], 0);
    buildMatchIndex<TwoByteContext>(index, w.data(), 0, 319);
    EXPECT_EQ(group<TwoByteContext>(index, w, 0).size(), 320u);
}

} // namespace
} // namespace vorlak

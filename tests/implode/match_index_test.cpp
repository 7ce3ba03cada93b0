#include "implode/match_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlak {
namespace {

// The indexed positions of key k, read from groupStart[k] to groupStart[k + 1].
std::vector<std::uint32_t> group(const MatchIndex& index, std::uint32_t key) {
    return {index.positions.begin() + index.groupStart[key],
            index.positions.begin() + index.groupStart[key + 1]};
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
    // 2-byte: (37 * a + b) mod 4096; "aa" shares its key with 5E D0 and D0 56.
    const std::uint8_t a[] = {0x00, 0x25}, b[] = {0x01, 0x00}, ff[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(TwoByteContext::key(a), 37u);
    EXPECT_EQ(TwoByteContext::key(b), 37u);
    EXPECT_EQ(TwoByteContext::key(ff), 1498u);
    const std::uint8_t aa[] = {0x61, 0x61}, neighbours[] = {0x5E, 0xD0, 0x56};
    EXPECT_EQ(TwoByteContext::key(aa), 3686u);
    EXPECT_EQ(TwoByteContext::key(neighbours), 3686u);
    EXPECT_EQ(TwoByteContext::key(neighbours + 1), 3686u);
    // 3-byte: (991 * a + 37 * b + c) mod 4096; "aaa" shares its key with 5B 93 61 and 61 60 86.
    const std::uint8_t c[] = {0x61, 0x61, 0x61}, d[] = {0x5B, 0x93, 0x61}, e[] = {0x61, 0x60, 0x86};
    EXPECT_EQ(ThreeByteContext::key(c), 1509u);
    EXPECT_EQ(ThreeByteContext::key(d), 1509u);
    EXPECT_EQ(ThreeByteContext::key(e), 1509u);
    EXPECT_EQ(ThreeByteContext::key(ff), 251u);
    const std::uint8_t zeros[] = {0, 0, 0};
    EXPECT_EQ(ThreeByteContext::key(zeros), 0u);
}

// Every position of w lies in the group of its key computed one at a time.
template <class Context> void expectGroupsOfPlainKeys(const std::vector<std::uint8_t>& w) {
    MatchIndex index;
    build<Context>(index, w);
    const auto positions = static_cast<std::uint32_t>(w.size() - Context::minMatch + 1);
    for (std::uint32_t p = 0; p < positions; ++p) {
        const std::uint32_t key = Context::key(w.data() + p);
        const std::uint32_t groupEnd =
            key + 1 < Context::keyCount ? index.groupStart[key + 1] : positions;
        ASSERT_GE(index.slot[p], index.groupStart[key]) << p;
        ASSERT_LT(index.slot[p], groupEnd) << p;
    }
}

TEST(MatchIndex, VectorAndPlainKeysAgree) {
    // The build computes keys eight at a time; its groups must hold exactly the positions whose
    // key, computed one at a time, is theirs, whatever the byte values.
    std::vector<std::uint8_t> w(700);
    std::uint32_t x = 77;
    for (auto& byte : w) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    w[100] = w[101] = w[102] = 0xFF;
    expectGroupsOfPlainKeys<TwoByteContext>(w);
    expectGroupsOfPlainKeys<ThreeByteContext>(w);
}

TEST(MatchIndex, SharedKeysShareAGroupInAscendingOrder) {
    MatchIndex index;
    // Positions 1 (00 25) and 3 (01 00) share key 37; so would 4 (00 ...) only with 25 after it.
    build<TwoByteContext>(index, {0x41, 0x00, 0x25, 0x01, 0x00, 0x25, 0x41});
    EXPECT_EQ(group(index, 37), (std::vector<std::uint32_t>{1, 3, 4}));

    // Equal keys ascend whatever the order in the data: 41 42 41 42.
    build<TwoByteContext>(index, {0x41, 0x42, 0x41, 0x42});
    EXPECT_EQ(group(index, 37 * 0x41 + 0x42), (std::vector<std::uint32_t>{0, 2}));

    build<ThreeByteContext>(index, {0x61, 0x61, 0x61, 0x5B, 0x93, 0x61, 0x00});
    EXPECT_EQ(group(index, 1509), (std::vector<std::uint32_t>{0, 3}));
}

TEST(MatchIndex, GroupsLieInKeyOrderAndCoverEveryPositionOnce) {
    std::vector<std::uint8_t> w(3008); // 8 spare bytes for the last tags
    std::uint32_t x = 12345;
    for (auto& byte : w) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    MatchIndex index;
    const std::uint32_t lo = 100, end = 2900;
    buildMatchIndex<ThreeByteContext>(index, w.data(), lo, end);
    std::vector<int> seen(w.size(), 0);
    std::uint32_t previousKey = 0;
    for (std::uint32_t i = 0; i <= end - lo; ++i) {
        const std::uint32_t p = index.positions[i];
        ASSERT_GE(p, lo);
        ASSERT_LE(p, end);
        ++seen[p];
        const std::uint32_t key = ThreeByteContext::key(w.data() + p);
        ASSERT_GE(key, previousKey);
        if (i > 0 && key == previousKey) {
            ASSERT_GT(p, index.positions[i - 1]);
        }
        EXPECT_LE(index.groupStart[key], i);
        EXPECT_EQ(index.slot[p], i);
        EXPECT_EQ(index.tags[i], windowTag(w.data() + p));
        previousKey = key;
    }
    for (std::uint32_t p = lo; p <= end; ++p) EXPECT_EQ(seen[p], 1);
}

TEST(MatchIndex, OnePositionAndTheZeroGroup) {
    MatchIndex index;
    const std::vector<std::uint8_t> w(400, 0);
    buildMatchIndex<TwoByteContext>(index, w.data(), 7, 7);
    EXPECT_EQ(group(index, 0), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(index.groupStart[1], 1);
    buildMatchIndex<TwoByteContext>(index, w.data(), 0, 319);
    EXPECT_EQ(group(index, 0).size(), 320u);
}

} // namespace
} // namespace vorlak

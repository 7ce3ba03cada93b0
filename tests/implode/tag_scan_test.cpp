// The tag scan's vector rounds, with and without the 256-bit ones, find the same first agreeing
// entry as a test of one tag at a time.
#include "implode/tag_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlak::matchfinder {
namespace {

TEST(TagScan, VectorRoundsFindTheFirstAgreeingTag) {
    // Tags over two byte values agree with a test of n leading bytes about once in 2^n, so scans
    // run from a few entries to past several rounds; the last tag always agrees.
    constexpr std::uint32_t Count = 600;
    std::vector<Tag> tags(Count + 8);
    std::uint64_t x = 99;
    for (Tag& t : tags) {
        t = 0;
        for (int b = 0; b < 8; ++b) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            t |= Tag{(x >> 62) == 0 ? 0x41u : 0x42u} << (8 * b);
        }
    }
    for (std::uint32_t n = 1; n <= TagBytes; ++n) {
        const Tag mask = leadingBytes<Tag>(n);
        const TagMask test{mask, tags[Count - 1] & mask};
        for (std::uint32_t from = 0; from < Count; from += 7) {
            std::uint32_t expected = from;
            while (!test.agrees(tags[expected])) ++expected;
            SCOPED_TRACE("bytes " + std::to_string(n) + " from " + std::to_string(from));
            EXPECT_EQ(nextAgreeing(tags.data(), from, test, false), expected);
            if (wideTagScanAvailable()) {
                EXPECT_EQ(nextAgreeing(tags.data(), from, test), expected);
                EXPECT_EQ(agreeingFromWide(tags.data(), from, test.mask, test.want), expected);
            }
        }
    }
}

} // namespace
} // namespace vorlak::matchfinder

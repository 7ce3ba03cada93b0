// Speed-up: the tag scan (switch SpeedUp::TagScan).
//
// Beside each entry the index keeps the first TagBytes bytes at its position. A candidate can
// only reach the best length if it agrees on every byte before it, so the walk tests tags first
// (a few entries one by one, then eight per round of four SSE2 compares packed into one mask; a
// test of at most 4 bytes gathers the tags' low halves and takes two compares a round; past the
// first round a longer test takes two AVX2 compares a round where the processor has them), which
// skips runs of entries that share the key but not the bytes. While the best length is below
// TagBytes the tags also hold the byte after it, so they tell ties from longer matches: the walk
// jumps straight to the next entry that agrees on best + 1 bytes, and the ties it passes over
// matter only when no longer entry follows, when the last of them (found by one backward pass)
// is the nearest. That pass is skipped while best is still the start length: the main search has
// no ties there (the key settles the last context byte, match_index.h), and the look-ahead has
// no use for them. A candidate whose tag agrees on min(best, TagBytes) >= minMatch - 1 bytes
// agrees on minMatch bytes, so its length is counted from minMatch on.
#pragma once

#include "format/assert.h"
#include "implode/border_scan.h"
#include "implode/early_test.h"
#include "implode/match_index.h"
#include "implode/period_walk.h"
#include "implode/search_walk.h"
#include "implode/tag_scan_wide.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlak::matchfinder {

// A test on the leading bytes of tags: (tag & mask) == want.
struct TagMask {
    Tag mask;
    Tag want;
    bool agrees(Tag tag) const { return (tag & mask) == want; }
};

#if defined(__SSE2__)
static_assert(TagBytes == 8);
// Bit 2k set when tag k of the four at `tags` agrees.
inline unsigned agreeingOfFour(const Tag* tags, __m128i mask, __m128i want) {
    const auto* at = reinterpret_cast<const __m128i*>(tags);
    const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at), mask), want);
    const __m128i high = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + 1), mask), want);
    // Two bits per tag, one per 32-bit half; a tag agrees when both are set.
    const unsigned halves = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(low))) |
                            (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(high))) << 4);
    return halves & (halves >> 1) & 0x55u;
}
// Bit 2k set when tag k of the eight at `tags` agrees: the four 32-bit compares packed down to one
// byte per half, two bits per tag.
static_assert(MaxIndexedPositions + 7 <= IndexTableSize, "a round of eight stays in the tags");
inline unsigned agreeingOfEight(const Tag* tags, __m128i mask, __m128i want) {
    const auto* at = reinterpret_cast<const __m128i*>(tags);
    auto halves = [&](int k) {
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + k), mask), want);
    };
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(halves(0), halves(1)),
                                           _mm_packs_epi32(halves(2), halves(3)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(packed));
    return bits & (bits >> 1) & 0x5555u;
}
// The same for whole tags, with no mask.
inline unsigned agreeingOfEightWhole(const Tag* tags, __m128i want) {
    const auto* at = reinterpret_cast<const __m128i*>(tags);
    auto halves = [&](int k) { return _mm_cmpeq_epi32(_mm_loadu_si128(at + k), want); };
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(halves(0), halves(1)),
                                           _mm_packs_epi32(halves(2), halves(3)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(packed));
    return bits & (bits >> 1) & 0x5555u;
}
// The same for a mask within the low 32 bits of the tags (the first 4 bytes): only the low halves
// are compared, gathered four to a vector, so a round takes half the compares.
inline unsigned agreeingOfEightLow(const Tag* tags, __m128i mask, __m128i want) {
    const auto* at = reinterpret_cast<const __m128i*>(tags);
    auto lowHalves = [&](int k) {
        const __m128 gathered =
            _mm_shuffle_ps(_mm_castsi128_ps(_mm_loadu_si128(at + k)),
                           _mm_castsi128_ps(_mm_loadu_si128(at + k + 1)), _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(gathered), mask), want);
    };
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi32(lowHalves(0), lowHalves(2))));
}

// The vectors of a tag test, and whether it lies within the tags' low halves.
struct TagVectors {
    explicit TagVectors(TagMask m)
        : low((m.mask >> 32) == 0), mask(low ? _mm_set1_epi32(static_cast<int>(m.mask))
                                             : _mm_set1_epi64x(static_cast<long long>(m.mask))),
          want(low ? _mm_set1_epi32(static_cast<int>(m.want))
                   : _mm_set1_epi64x(static_cast<long long>(m.want))) {}
    unsigned ofEight(const Tag* tags) const {
        return low ? agreeingOfEightLow(tags, mask, want) : agreeingOfEight(tags, mask, want);
    }
    bool low;
    __m128i mask;
    __m128i want;
};
#endif

// Whether the tag scan takes 256-bit vectors (tag_scan_wide.h): settled once, at start-up.
inline const bool WideTagScan = wideTagScanAvailable();

// The first index from i on whose tag agrees. The searched position's own entry agrees with any
// mask of its own tag and lies at most a block's worth of entries on, so this ends within the
// table without a bound; the last round of eight reads at most 7 tags past that entry, which the
// table, longer than any build, still holds.
// Past its first round of eight, the scan takes the wide vectors where the processor has them,
// unless a test turns them off (withWide false).
inline std::uint32_t nextAgreeing(const Tag* tags, std::uint32_t i, TagMask m,
                                  bool withWide = true) {
    // Most groups agree often: one plain test first, whole vectors only past it. (More plain
    // tests cost more than they save where groups are long and agree rarely, as in data of a
    // few byte values, and save little in real data.)
    if (m.agrees(tags[i])) return i;
    ++i;
#if defined(__SSE2__)
    const TagVectors v(m);
    if (v.low) {
        for (;; i += 8) {
            const unsigned eight = agreeingOfEightLow(tags + i, v.mask, v.want);
            if (eight != 0) return i + static_cast<std::uint32_t>(std::countr_zero(eight)) / 2;
        }
    }
    // Past one round a scan tends to be long (a large group of a few byte values).
    const bool whole = m.mask == ~Tag{0};
    for (bool first = true;; i += 8, first = false) {
        if (!first && withWide && WideTagScan) return agreeingFromWide(tags, i, m.mask, m.want);
        // A test of whole tags (best of TagBytes or more, the long matches of repetitive data)
        // needs no masking.
        const unsigned eight = whole ? agreeingOfEightWhole(tags + i, v.want)
                                     : agreeingOfEight(tags + i, v.mask, v.want);
        if (eight != 0) return i + static_cast<std::uint32_t>(std::countr_zero(eight)) / 2;
    }
#else
    while (!m.agrees(tags[i])) ++i;
    return i;
#endif
}

// The last index in [from, to) whose tag agrees, or `to` when there is none.
inline std::uint32_t lastAgreeing(const Tag* tags, std::uint32_t from, std::uint32_t to,
                                  TagMask m) {
    std::uint32_t i = to;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi64x(static_cast<long long>(m.want));
    const __m128i mask = _mm_set1_epi64x(static_cast<long long>(m.mask));
    const TagVectors v(m);
    for (; i >= from + 8; i -= 8) {
        const unsigned eight = v.ofEight(tags + i - 8);
        if (eight != 0) {
            return i - 8 + (31 - static_cast<std::uint32_t>(std::countl_zero(eight))) / 2;
        }
    }
    for (; i >= from + 4; i -= 4) {
        const unsigned four = agreeingOfFour(tags + i - 4, mask, want);
        if (four != 0) return i - 4 + (31 - static_cast<std::uint32_t>(std::countl_zero(four))) / 2;
    }
#endif
    while (i-- > from) {
        if (m.agrees(tags[i])) return i;
    }
    return to;
}

// The tag masks for a best length: the entries that agree on its bytes, and below TagBytes those
// that agree on one more (the entries longer than best).
class TagTest {
  public:
    TagTest(const std::uint8_t* pattern, std::uint32_t best)
        : TagTest(windowTag(pattern), best, std::min(best, TagBytes)) {}

    bool decides() const { return best_ < TagBytes; }
    TagMask agreeing() const { return {mask_, pattern_ & mask_}; }
    TagMask longer() const { return longer_; }

  private:
    // The masks of 0 to TagBytes + 1 leading bytes, a tag's whole width from TagBytes on: a walk
    // makes a test at every longer match, and two loads cost less than two shifts and branches.
    static constexpr std::array<Tag, TagBytes + 2> Masks = [] {
        std::array<Tag, TagBytes + 2> masks{};
        for (std::uint32_t n = 0; n < masks.size(); ++n) masks[n] = leadingBytes<Tag>(n);
        return masks;
    }();

    // covered: min(best, TagBytes), the bytes of best a tag holds.
    TagTest(Tag pattern, std::uint32_t best, std::uint32_t covered)
        : pattern_(pattern),
          mask_(Masks[covered]), longer_{Masks[covered + 1], pattern & Masks[covered + 1]},
          best_(best) {}

    Tag pattern_;
    Tag mask_;
    TagMask longer_; // computed once: the walk asks for it at every step
    std::uint32_t best_;
};

// The walk over the candidates with tags (and the early test where WithEarlyTest), from the
// start length `best`; the period walk may take over where periodIndex (the index of the tags) is
// given, the border scan where tryBorderScan.
template <class Context, bool WithEarlyTest>
[[gnu::always_inline]] inline Match tagWalk(const Candidates& candidates, const Tag* tags,
                                            std::uint32_t best, MatchIndex* periodIndex,
                                            bool tryBorderScan) {
    constexpr std::uint32_t m = Context::minMatch;
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    const std::uint8_t* pattern = window + P;
    const std::uint32_t startLength = best;
    // The entry of the best match so far; among equally long ones the last, that is the nearest.
    std::uint32_t bestIndex = stop;
    TagTest tag(pattern, best);
    EarlyTest early(pattern, best);

    for (std::uint32_t i = first;; ++i) {
        if (tag.decides()) {
            // Jump to the next entry that is longer than best: the ties passed over are
            // superseded by it. Where none follows, the last of them is the nearest of the
            // longest.
            const std::uint32_t longer = nextAgreeing(tags, i, tag.longer());
            if (longer >= stop) {
                if (best == startLength) return {best, 0};
                const std::uint32_t tie = lastAgreeing(tags, i, stop, tag.agreeing());
                if (tie != stop) bestIndex = tie;
                break;
            }
            i = longer;
        } else {
            i = nextAgreeing(tags, i, tag.agreeing());
            if (i >= stop) break;
        }
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        if constexpr (WithEarlyTest) {
            if (!tag.decides()) {
                if (!early.mayReach(candidate)) continue;
                if (early.exact() && candidate[best] != pattern[best]) {
                    VORLAK_ASSERT(matchLength(candidate, pattern, 0, maxLen) == best);
                    bestIndex = i; // exactly best long (best < maxLen): a tie, and the nearer wins
                    continue;
                }
            }
        }

        const std::uint32_t length = matchLength(candidate, pattern, m, maxLen);
        VORLAK_ASSERT(matchLength(candidate, pattern, 0, m) == m);
        if (length == maxLen) return {length, P - q};
        if (length < best) continue;
        if (length > best) {
            tag = TagTest(pattern, length);
            if constexpr (WithEarlyTest) early = EarlyTest(pattern, length);
        }
        best = length;
        bestIndex = i;

        if (best > LongMatch) {
            if (i + 1 >= stop) break;
            if (i + 2 >= stop) continue; // one candidate left: compare it plainly
            if (periodIndex != nullptr) {
                // Checked once: longer prefixes of a pattern without a short period have none.
                const std::uint32_t period = shortPeriod(pattern, best);
                if (period != 0) {
                    return periodWalk<Context>(candidates, *periodIndex, i + 1, best, q, period);
                }
                periodIndex = nullptr;
            }
            if (tryBorderScan) {
                const ScanResult scan = longMatchScan(candidates, i, best);
                if (!scan.declined) return scan.match;
                tryBorderScan = false;
            }
        }
    }
    if (bestIndex == stop) return {best, 0};
    return {best, P - positions[bestIndex]};
}

} // namespace vorlak::matchfinder

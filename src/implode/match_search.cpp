#include "implode/match_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlak {

namespace {

// Comparison loads: raw bytes of the window, not fields of any format.
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t firstDifferingByte(std::uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(std::countr_zero(difference)) >> 3;
    } else {
        return static_cast<std::uint32_t>(std::countl_zero(difference)) >> 3;
    }
}

// The number of equal leading bytes of a and b, counted from `from` (known equal before it) up
// to limit. Loads may read up to 7 bytes past b + limit; the window's slack covers them.
inline std::uint32_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                                 std::uint32_t limit) {
    std::uint32_t n = from;
    while (n < limit) {
        const std::uint64_t difference = load64(a + n) ^ load64(b + n);
        if (difference != 0) return std::min(n + firstDifferingByte(difference), limit);
        n += 8;
    }
    return limit;
}

// Byte k (0 to 7) of a tag.
inline std::uint32_t tagByte(std::uint64_t tag, std::uint32_t k) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(tag >> (8 * k)) & 0xFF;
    } else {
        return static_cast<std::uint32_t>(tag >> (56 - 8 * k)) & 0xFF;
    }
}

inline std::uint64_t lowBytes(std::uint32_t n) {
    if (n >= 8) return ~std::uint64_t{0};
    if constexpr (std::endian::native == std::endian::little) {
        return (std::uint64_t{1} << (8 * n)) - 1;
    } else {
        return ~(~std::uint64_t{0} >> (8 * n));
    }
}

// The early test. A candidate can only reach `best` if it agrees on all bytes 0 to best - 1.
// Its tag (its first 8 bytes, read in sequence from the index) settles the first min(best, 8);
// for best above 8, the 8 bytes that end at best - 1 follow as one word from the window. Up to
// best = 16 that covers all of bytes 0 to best - 1 (`exact`): passing then means the match is at
// least best long, and below 8 the tag also holds byte best, which tells a tie from a longer
// match without reading the window at all.
class EarlyTest {
  public:
    EarlyTest(const std::uint8_t* pattern, std::uint32_t best)
        : mask_(lowBytes(best)), tag_(windowTag(pattern) & mask_), best_(best),
          next_(best < 8 ? tagByte(windowTag(pattern), best) : 0),
          tail_(best > 8 ? load64(pattern + best - 8) : 0) {}

    bool tagAgrees(std::uint64_t tag) const { return (tag & mask_) == tag_; }

    // The first index from i on whose tag agrees. The searched position's own entry agrees
    // with its own tag and lies at most a block's worth of entries on, so this ends in the table.
    std::uint32_t nextAgreeing(const std::uint64_t* tags, std::uint32_t i) const {
        // Most groups agree often: a few plain tests first, whole vectors only past them.
        for (const std::uint32_t plain = i + 4; i < plain; ++i) {
            if (tagAgrees(tags[i])) return i;
        }
#if defined(__SSE2__)
        const __m128i want = _mm_set1_epi64x(static_cast<long long>(tag_));
        const __m128i mask = _mm_set1_epi64x(static_cast<long long>(mask_));
        for (;; i += 4) {
            const auto* at = reinterpret_cast<const __m128i*>(tags + i);
            const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at), mask), want);
            const __m128i high =
                _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + 1), mask), want);
            // Two bits per tag, one per 32-bit half; a tag agrees when both are set.
            const unsigned halves =
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(low))) |
                (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(high))) << 4);
            const unsigned whole = halves & (halves >> 1) & 0x55u;
            if (whole != 0) return i + static_cast<std::uint32_t>(std::countr_zero(whole)) / 2;
        }
#else
        while (!tagAgrees(tags[i])) ++i;
        return i;
#endif
    }
    // Only for best below 8, after tagAgrees: the match is exactly best long.
    bool tagSaysTie(std::uint64_t tag) const {
        return tagByte(tag, best_) != next_;
    }
    bool tagDecides() const {
        return best_ < 8;
    }
    bool tailAgrees(const std::uint8_t* candidate) const {
        return best_ <= 8 || load64(candidate + best_ - 8) == tail_;
    }
    bool exact() const {
        return best_ <= 16;
    }

  private:
    std::uint64_t mask_;
    std::uint64_t tag_;
    std::uint32_t best_;
    std::uint32_t next_;
    std::uint64_t tail_;
};

// The border table over the pattern: border[0] = -1, border[i] the length of the longest
// proper border of the first i bytes. Filled on demand; `filled` is the last index computed.
struct BorderTable {
    std::array<std::int16_t, MaxMatch> border;
    std::uint32_t filled = 0;

    void extend(const std::uint8_t* pattern, std::uint32_t upTo) {
        for (std::uint32_t i = filled + 1; i <= upTo; ++i) {
            int k = border[i - 1];
            while (k >= 0 && pattern[i - 1] != pattern[k]) k = border[k];
            border[i] = static_cast<std::int16_t>(k + 1);
        }
        filled = std::max(filled, upTo);
    }
};

struct ScanResult {
    bool declined = false;
    Match match;
};

// Continues the walk of findMatch with the border table. Entered when `best` (17 to 319) has
// just been reached at positions[baseIndex] and at least two more candidates precede P - 1.
// Returns the search's final result, or declines for patterns that repeat too little.
[[gnu::noinline]] ScanResult longMatchScan(const std::uint8_t* window,
                                           const std::uint16_t* positions, std::uint32_t baseIndex,
                                           std::uint32_t P, std::uint32_t best,
                                           std::uint32_t maxLen) {
    const std::uint8_t* pattern = window + P;
    BorderTable table;
    table.border[0] = -1;
    table.extend(pattern, best);

    // Decline test: only patterns whose mean border is at least a quarter of their length.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 1; i < best; ++i) sum += static_cast<std::uint32_t>(table.border[i]);
    if (sum / best < best / 4) return {true, {}};

    // base: the entry compared last; j: its exact match length (the byte after differs).
    std::uint32_t base = positions[baseIndex];
    std::uint32_t j = best;
    std::uint32_t distance = P - base;
    auto tailAgrees = [&](const std::uint8_t* candidate) {
        return candidate[best - 2] == pattern[best - 2] && candidate[best - 1] == pattern[best - 1];
    };

    for (std::uint32_t i = baseIndex + 1;; ++i) {
        std::uint32_t q = positions[i];
        if (q + 1 >= P) return {false, {best, distance}};

        // How much of the stretch compared at base lies at or after q. When that is no border
        // of the j matched bytes, q mismatches within it and stays below best.
        const int overlap = static_cast<int>(base + j) - static_cast<int>(q);
        const int border = table.border[j];
        if (overlap > border) continue;
        // At the border alignment the first `border` bytes agree. Where j = 0 there is no
        // stretch to reuse (border[0] = -1 is no length), and every other candidate is
        // compared from its first byte.
        std::uint32_t known = (j > 0 && overlap == border) ? static_cast<std::uint32_t>(border) : 0;

        const std::uint8_t* candidate = window + q;
        if (!tailAgrees(candidate)) {
            // q cannot reach best. Take the next entry that agrees at offsets best - 2 and
            // best - 1, without the skip rule, and compare it from its first byte.
            do {
                q = positions[++i];
                if (q + 1 >= P) return {false, {best, distance}};
                candidate = window + q;
            } while (!tailAgrees(candidate));
            known = 0;
        }

        const std::uint32_t length = matchLength(candidate, pattern, known, maxLen);
        if (length == maxLen) return {false, {maxLen, P - q}};
        if (length >= best) {
            if (length > best) {
                table.extend(pattern, length);
                best = length;
            }
            distance = P - q;
        }
        base = q;
        j = length;
    }
}

} // namespace

template <class Context>
Match findMatch(Imploder& engine, std::uint32_t P, std::uint32_t startLength) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    constexpr std::uint32_t LongMatch = 16; // beyond this the border-table scan may take over

    const std::uint8_t* window = engine.window.data();
    const std::uint8_t* pattern = window + P;
    std::uint16_t& groupStart = engine.index.groupStart[Context::key(pattern)];
    const std::uint16_t* positions = engine.index.positions.data();
    const std::uint64_t* tags = engine.index.tags.data();

    // The candidates are the entries before P's own, and before P - 1's when it shares the key.
    std::uint32_t stop = engine.index.slot[P];
    if (stop > 0 && std::uint32_t{positions[stop - 1]} + 1 == P) --stop;
    std::uint32_t i = groupStart;
    if (i >= stop) return {};
    const std::uint32_t maxLen = std::min(engine.end - P + engine.tailMargin, MaxMatch);

    // Retire the entries below P - W: they are out of reach for the rest of the block.
    while (i < stop && positions[i] + W < P) ++i;
    groupStart = static_cast<std::uint16_t>(i);

    std::uint32_t best = startLength;
    // Only a look-ahead search can start at maxLen or beyond; no candidate can then be longer.
    if (best >= maxLen) return {best, 0};
    // The entry of the best match so far; among equally long ones the last, that is the nearest.
    std::uint32_t bestIndex = stop;
    bool declined = false;
    EarlyTest test(pattern, best);

    for (;; ++i) {
        i = test.nextAgreeing(tags, i);
        if (i >= stop) break;
        const std::uint64_t tag = tags[i];
        if (test.tagDecides() && test.tagSaysTie(tag)) {
            // Exactly best long (best < maxLen): a tie. At the start length m - 1 this never
            // happens, the key settling byte m - 1.
            bestIndex = i;
            continue;
        }
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        if (!test.tailAgrees(candidate)) continue;
        if (test.exact() && candidate[best] != pattern[best]) {
            bestIndex = i;
            continue;
        }

        const std::uint32_t length = matchLength(candidate, pattern, m, maxLen);
        if (length == maxLen) return {length, P - q};
        if (length < best) continue;
        if (length > best) test = EarlyTest(pattern, length);
        best = length;
        bestIndex = i;

        if (best > LongMatch) {
            if (i + 1 >= stop) break;
            if (i + 2 >= stop) continue; // one candidate left: compare it plainly
            if (!declined && engine.borderScan) {
                const ScanResult scan = longMatchScan(window, positions, i, P, best, maxLen);
                if (!scan.declined) return scan.match;
                declined = true;
            }
        }
    }
    if (bestIndex == stop) return {best, 0};
    return {best, P - positions[bestIndex]};
}

template Match findMatch<TwoByteContext>(Imploder&, std::uint32_t, std::uint32_t);
template Match findMatch<ThreeByteContext>(Imploder&, std::uint32_t, std::uint32_t);

} // namespace vorlak

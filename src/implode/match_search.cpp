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
inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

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

// A mask of the first n bytes of a native word.
template <class Word> inline Word leadingBytes(std::uint32_t n) {
    if (n >= sizeof(Word)) return static_cast<Word>(~Word{0});
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<Word>((Word{1} << (8 * n)) - 1);
    } else {
        return static_cast<Word>(static_cast<Word>(~Word{0}) << (8 * (sizeof(Word) - n)));
    }
}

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
static_assert(MaxIndexedPositions + 7 <= WindowBufferSize, "a round of eight stays in the tags");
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

// The first index from i on whose tag agrees. The searched position's own entry agrees with any
// mask of its own tag and lies at most a block's worth of entries on, so this ends within the
// table without a bound; the last round of eight reads at most 7 tags past that entry, which the
// table, longer than any build, still holds.
inline std::uint32_t nextAgreeing(const Tag* tags, std::uint32_t i, TagMask m) {
    // Most groups agree often: a few plain tests first, whole vectors only past them.
    for (const std::uint32_t plain = i + 4; i < plain; ++i) {
        if (m.agrees(tags[i])) return i;
    }
#if defined(__SSE2__)
    const TagVectors v(m);
    if (v.low) {
        for (;; i += 8) {
            const unsigned eight = agreeingOfEightLow(tags + i, v.mask, v.want);
            if (eight != 0) return i + static_cast<std::uint32_t>(std::countr_zero(eight)) / 2;
        }
    }
    for (;; i += 8) {
        const unsigned eight = agreeingOfEight(tags + i, v.mask, v.want);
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

// The early test. A candidate can only reach `best` if it agrees on all bytes 0 to best - 1.
// Its tag (its first TagBytes bytes, read in sequence from the index) settles the first
// min(best, TagBytes); beyond that, the 8 bytes up to best - 1 follow as one word from the
// window, and from best = 13 to 16 the first 8 too. Up to best = 16 that covers all of bytes 0 to
// best - 1 (`exact`): passing then means the match is at least best long. Below TagBytes the tag
// also holds byte best, so the tags alone tell ties from longer matches (`tagDecides`).
class EarlyTest {
  public:
    EarlyTest(const std::uint8_t* pattern, std::uint32_t best)
        : pattern_(windowTag(pattern)), tagMask_(leadingBytes<Tag>(best)),
          tag_(pattern_ & tagMask_), wordMask_(leadingBytes<std::uint64_t>(best)),
          word_(best >= 8 ? best - 8 : 0),
          tail_(best > TagBytes ? load64(pattern + word_) & wordMask_ : 0),
          head_(best > 8 + TagBytes ? load64(pattern) : 0), best_(best) {}

    bool tagDecides() const { return best_ < TagBytes; }
    bool tailAgrees(const std::uint8_t* candidate) const {
        if (best_ <= TagBytes) return true;
        if ((load64(candidate + word_) & wordMask_) != tail_) return false;
        return best_ <= 8 + TagBytes || best_ > 16 || load64(candidate) == head_;
    }
    bool exact() const { return best_ <= 16; }

    // The entries agreeing on the first min(best + 1, TagBytes) bytes: those longer than best
    // while best is below TagBytes.
    TagMask longer() const { return maskOf(best_ + 1); }
    TagMask agreeing() const { return {tagMask_, tag_}; }

  private:
    TagMask maskOf(std::uint32_t n) const {
        const Tag mask = leadingBytes<Tag>(n);
        return {mask, pattern_ & mask};
    }
    Tag pattern_;
    Tag tagMask_;
    Tag tag_;
    std::uint64_t wordMask_;
    std::uint32_t word_;
    std::uint64_t tail_;
    std::uint64_t head_;
    std::uint32_t best_;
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
// just been reached at positions[baseIndex] and at least two more candidates precede `stop`, the
// index of P's own entry (or P - 1's).
// Returns the search's final result, or declines for patterns that repeat too little.
[[gnu::noinline]] ScanResult longMatchScan(const std::uint8_t* window,
                                           const std::uint16_t* positions, std::uint32_t baseIndex,
                                           std::uint32_t stop, std::uint32_t P, std::uint32_t best,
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
    // The two bytes at offsets best - 2 and best - 1, compared as one 16-bit load.
    std::uint16_t tail = load16(pattern + best - 2);
    auto tailAgrees = [&](const std::uint8_t* candidate) {
        return load16(candidate + best - 2) == tail;
    };

    for (std::uint32_t i = baseIndex + 1;; ++i) {
        if (i >= stop) return {false, {best, distance}};
        std::uint32_t q = positions[i];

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
                if (++i >= stop) return {false, {best, distance}};
                q = positions[i];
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
                tail = load16(pattern + best - 2);
            }
            distance = P - q;
        }
        base = q;
        j = length;
    }
}

// The number of leading bytes at p equal to `value`, up to limit. Loads may read up to 7 bytes
// past p + limit; the window's slack covers them.
inline std::uint32_t runLength(const std::uint8_t* p, std::uint8_t value, std::uint32_t limit) {
    const std::uint64_t run = 0x0101010101010101u * value;
    for (std::uint32_t n = 0; n < limit; n += 8) {
        const std::uint64_t difference = load64(p + n) ^ run;
        if (difference != 0) return std::min(n + firstDifferingByte(difference), limit);
    }
    return limit;
}

// The walk of findMatch for a pattern that starts with a run of one byte value c, r bytes long
// (r = maxLen when the run reaches maxLen; otherwise the byte after it differs from c).
// Candidates come in runs of c: for an entry q where a stretch of c starts (as far as the walk
// sees it) and ends at e, every position from q to e - minMatch is an entry of the group, next to
// each other. Only three of them can matter:
//   - the positions before e - r see more than r bytes of c: each matches exactly r bytes, and
//     of these ties the last one, T = e - r - 1, is the nearest;
//   - X = e - r sees exactly r bytes of c, like the pattern: r and whatever follows both runs;
//   - the positions after X see fewer than r: only the first of them, when the stretch from q is
//     shorter than r, is the longest (e - q bytes); the rest are shorter still.
// So the walk compares at most X from offset r and jumps past the whole stretch. Where the
// pattern's run reaches maxLen, the first entry whose stretch does too is the oldest that
// reaches maxLen. Entries that do not start with minMatch bytes of c share only the key.
template <class Context>
Match runMatchScan(const std::uint8_t* window, const std::uint16_t* positions, std::uint32_t i,
                   std::uint32_t stop, std::uint32_t P, std::uint32_t best, std::uint32_t r,
                   std::uint32_t maxLen) {
    constexpr std::uint32_t m = Context::minMatch;
    const std::uint8_t* pattern = window + P;
    const std::uint8_t c = pattern[0];
    // A stretch that covers P runs on over the pattern's run and ends at P + r, so this limit
    // finds every stretch's end; where r = maxLen it stops at maxLen.
    const std::uint32_t reach = P + r;
    std::uint32_t bestPosition = 0;
    bool taken = false;
    auto offer = [&](std::uint32_t q, std::uint32_t length) {
        if (length < best || length < m) return;
        best = length;
        bestPosition = q;
        taken = true;
    };
    while (i < stop) {
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        if (runLength(candidate, c, m) < m) {
            ++i;
            continue;
        }
        const std::uint32_t stretch = runLength(candidate, c, r == maxLen ? maxLen : reach - q);
        if (stretch == r && r == maxLen) return {maxLen, P - q};
        const std::uint32_t e = q + stretch;
        if (stretch < r) {
            offer(q, stretch);
        } else {
            if (stretch > r) offer(std::min(e - r - 1, P - 2), r);
            const std::uint32_t x = e - r;
            if (x + 2 <= P) {
                const std::uint32_t length = matchLength(window + x, pattern, r, maxLen);
                if (length == maxLen) return {maxLen, P - x};
                offer(x, length);
            }
        }
        // Past the stretch's entries, q to e - m (those from P - 1 on lie at or after stop).
        i += e - m - q + 1;
    }
    if (!taken) return {best, 0};
    return {best, P - bestPosition};
}

} // namespace

template <class Context>
Match findMatch(Imploder& engine, std::uint32_t P, std::uint32_t startLength) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    constexpr std::uint32_t LongMatch = 16;  // beyond this the border-table scan may take over
    constexpr std::uint32_t RunScanFrom = 8; // patterns starting with a run this long

    const std::uint8_t* window = engine.window.data();
    const std::uint8_t* pattern = window + P;
    std::uint16_t& groupStart = engine.index.groupStart[Context::key(pattern)];
    const std::uint16_t* positions = engine.index.positions.data();
    const Tag* tags = engine.index.tags.data();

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
    // Patterns that start with a run take the run walk.
    if (maxLen >= RunScanFrom && engine.borderScan &&
        load64(pattern) == 0x0101010101010101u * pattern[0]) {
        const std::uint32_t r = runLength(pattern, pattern[0], maxLen);
        return runMatchScan<Context>(window, positions, i, stop, P, best, r, maxLen);
    }
    // The entry of the best match so far; among equally long ones the last, that is the nearest.
    std::uint32_t bestIndex = stop;
    bool declined = false;
    EarlyTest test(pattern, best);

    for (;; ++i) {
        if (test.tagDecides()) {
            // Below TagBytes the tags tell ties from longer matches. Jump to the next entry that
            // is longer than best: the ties passed over are superseded by it. Where none
            // follows, the last of them is the nearest of the longest.
            const std::uint32_t longer = nextAgreeing(tags, i, test.longer());
            if (longer >= stop) {
                // Ties at the start length are no result: the look-ahead wants a longer match,
                // and the main search has none (the key settles its last context byte).
                if (best == startLength) return {best, 0};
                const std::uint32_t tie = lastAgreeing(tags, i, stop, test.agreeing());
                if (tie != stop) bestIndex = tie;
                break;
            }
            i = longer;
        } else {
            i = nextAgreeing(tags, i, test.agreeing());
            if (i >= stop) break;
        }
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        if (!test.tagDecides()) {
            if (!test.tailAgrees(candidate)) continue;
            if (test.exact() && candidate[best] != pattern[best]) {
                bestIndex = i; // exactly best long (best < maxLen): a tie, and the nearer wins
                continue;
            }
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
                const ScanResult scan = longMatchScan(window, positions, i, stop, P, best, maxLen);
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

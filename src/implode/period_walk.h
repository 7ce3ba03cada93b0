// Speed-up: the period walk (switch SpeedUp::PeriodWalk; used by the tag scan).
//
// The run walk's idea for a short period p (2 to MaxWalkPeriod): once the best length exceeds
// LongMatch and the pattern's first best bytes repeat with period p, the pattern has period p for
// its first r bytes (r = maxLen, or the byte at r breaks the period), and the rest of the walk
// goes stretch by stretch. A stretch from an entry q is as far as the bytes at q follow the
// pattern's periodic extension; it ends at e. The positions q + k * p up to e - minMatch start
// with the pattern's first minMatch bytes, so they are entries of the group; where the entry
// k places on is q + k * p, there is no other entry between them (it is one test, and a stretch
// that fails it gives only q and is left one entry on). Of these same-phase positions:
//   - those before e - r follow the extension for more than r bytes, so each matches exactly r
//     (the pattern breaks it at r): ties, of which the last one (at most P - 2) is the nearest;
//   - X = e - r, where it is one of them, matches r bytes and whatever follows both periods;
//   - those after X match fewer than r bytes, and fewer than the first of the stretch when that
//     is shorter than r.
// So each stretch costs one measure and at most one comparison from offset r, however many entries
// it has. The measure reads the first p bytes and then the period's break bits (match_index.h):
// the first position from q + p on whose byte differs from the one p before it ends the stretch,
// so a stretch costs a few words of bits, not a comparison of its bytes. Where r = maxLen, the
// first stretch that reaches it holds the oldest entry reaching maxLen. Entries of the key that do
// not start with the pattern's first minMatch bytes match too little and are stepped over one by
// one. The walk takes over from the tag scan with its best length and the position of its best
// match, and its result is exactly the plain walk's.
//
// Walked forward, a search still visits every stretch of the window, about one per stray byte in
// data of a short period broken now and then. Where the pattern breaks its period before maxLen,
// the result is found from the near end instead (nearestPeriodMatch): the candidates longer than
// r through the group of the context at the break, then the nearest one of r bytes, which in such
// data lies a few stretches back. The forward walk remains where that group is large or ordered
// by first byte.
#pragma once

#include "format/assert.h"
#include "implode/match_index.h"
#include "implode/search_walk.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlak::matchfinder {

inline constexpr std::uint32_t MaxWalkPeriod = MaxPeriodBreaks;

// Up to this many entries of the context at a periodic pattern's break are read for its longer
// candidates (nearestPeriodMatch).
inline constexpr std::uint32_t NearestPeriodContextsUpTo = 256;

// The break bits of period p for the window of the build, computed on first use.
inline const std::uint64_t* periodBreakBits(PeriodBreaks& breaks, const std::uint8_t* window,
                                            std::uint32_t p) {
    std::uint64_t* bits = breaks.bits[p - 2].data();
    if ((breaks.ready >> p & 1u) != 0) return bits;
    breaks.ready |= 1u << p;
    // Positions below p have no byte p before them; they are never asked for.
    std::uint64_t first = 0;
    for (std::uint32_t j = p; j < 64; ++j) {
        first |= std::uint64_t{window[j] != window[j - p]} << j;
    }
    bits[0] = first;
    for (std::uint32_t k = 1; k < PeriodBreaks::Words - 1; ++k) {
        const std::uint8_t* at = window + 64 * k;
#if defined(__SSE2__)
        std::uint64_t equal = 0;
        for (std::uint32_t v = 0; v < 4; ++v) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v));
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v - p));
            equal |= std::uint64_t{static_cast<std::uint16_t>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(now, before)))}
                     << (16 * v);
        }
        bits[k] = ~equal;
#else
        std::uint64_t differ = 0;
        for (std::uint32_t j = 0; j < 64; ++j) {
            differ |= std::uint64_t{at[j] != at[static_cast<std::ptrdiff_t>(j) - p]} << j;
        }
        bits[k] = differ;
#endif
    }
    // Past the window: a break everywhere.
    bits[PeriodBreaks::Words - 1] = ~std::uint64_t{0};
    return bits;
}

// The first position from j on (j >= p) that is a break, or cap when none lies before it.
inline std::uint32_t nextBreak(const std::uint64_t* bits, std::uint32_t j, std::uint32_t cap) {
    std::uint32_t k = j >> 6;
    std::uint64_t word = bits[k] & (~std::uint64_t{0} << (j & 63));
    while (word == 0) {
        if (64 * ++k >= cap) return cap;
        word = bits[k];
    }
    return std::min(cap, 64 * k + static_cast<std::uint32_t>(std::countr_zero(word)));
}

// The shortest period from 2 to MaxWalkPeriod of the first `length` bytes of the pattern
// (length > LongMatch), or 0 when none of them is one.
inline std::uint32_t shortPeriod(const std::uint8_t* pattern, std::uint32_t length) {
    VORLAK_ASSERT(length > LongMatch);
    const std::uint64_t head = load64(pattern);
    for (std::uint32_t p = 2; p <= MaxWalkPeriod; ++p) {
        if (load64(pattern + p) != head) continue;
        if (matchLength(pattern + p, pattern, 8, length - p) == length - p) return p;
    }
    return 0;
}

// The last position at or before j (below 64 * Words) that is a break, or 0 when none lies from
// `floor` on (positions below 2 are never breaks).
inline std::uint32_t previousBreak(const std::uint64_t* bits, std::uint32_t j,
                                   std::uint32_t floor) {
    std::uint32_t k = j >> 6;
    std::uint64_t word = bits[k] & (~std::uint64_t{0} >> (63 - (j & 63)));
    while (word == 0) {
        if (k == 0 || 64 * k <= floor) return 0;
        word = bits[--k];
    }
    return 64 * k + 63 - static_cast<std::uint32_t>(std::countl_zero(word));
}

// Where no candidate is longer than r: the nearest one of r bytes, else the longest shorter
// stretch if it reaches best, else the walk's best so far (nearestPeriodMatch).
inline Match nearestOfPeriod(const Candidates& candidates, const std::uint64_t* bits,
                             std::uint32_t lo, std::uint32_t best, std::uint32_t bestPosition,
                             std::uint32_t p, std::uint32_t r) {
    // Named one by one: the lambda below cannot capture structured bindings in every compiler.
    const std::uint8_t* window = candidates.window;
    const std::uint32_t P = candidates.P;
    const std::uint8_t* pattern = window + P;
    const Tag headMask = leadingBytes<Tag>(p);
    const Tag head = windowTag(pattern) & headMask;
    auto startsWithHead = [&](std::uint32_t x) {
        return (windowTag(window + x) & headMask) == head;
    };
    const std::uint32_t reach = P + r;
    // e: where the stretches of the run end; top: the run's last candidate.
    std::uint32_t e = nextBreak(bits, P - 2 + p, reach);
    std::uint32_t top = P - 2;
    Match below{0, 0};
    for (;;) {
        const std::uint32_t before = previousBreak(bits, e - 1, lo + p);
        const std::uint32_t bottom = before + 1 > lo + p ? before + 1 - p : lo;
        if (top >= bottom) {
            // The nearest position whose stretch reaches r.
            if (e >= bottom + r) {
                const std::uint32_t limit = std::min(top, e - r);
                for (std::uint32_t x = limit; x + p > limit && x >= bottom; --x) {
                    if (startsWithHead(x)) return {r, P - x};
                }
            }
            // The longest stretch of the run.
            if (e - bottom > below.length) {
                for (std::uint32_t x = bottom; x < bottom + p && x <= top; ++x) {
                    if (startsWithHead(x)) {
                        if (e - x > below.length) below = {e - x, P - x};
                        break;
                    }
                }
            }
        }
        if (bottom == lo) break;
        // The next run's stretches end at the break before: bottom > lo puts it at lo + p or on.
        top = before - p;
        e = before;
    }
    if (below.length >= best && below.distance != 0) return below;
    return {best, P - bestPosition};
}

// The period walk's result found from the near end, where the pattern breaks its period p at
// r < maxLen, over the candidates from lo to P - 2 (entries i to stop - 1 of the walk), given the
// walk's best so far. No data can make a search cost a step per stretch of the window this way
// when the nearest ties lie near, as they do in periodic data:
//   - a candidate longer than r agrees on the pattern's minMatch bytes up to r, so it is in the
//     group of that context. Read from the near end, the group gives the nearest one longer than
//     r, of length L; only one further off and longer can beat it, and that one is in the group of
//     the pattern's context ending at byte L, read instead of the rest of the break's group where
//     it is smaller (a random byte follows the break, say). Where the nearest reaches maxLen,
//     the oldest that does wins, from the break's group;
//   - every other candidate is at most r long, and exactly r where its stretch (the positions
//     from which it follows the period, ending at the first break from its p-th byte on) reaches
//     r: without a longer one, the nearest of these wins. The stretches are walked from P down,
//     a run of positions between two breaks at a time: within a run the stretch ends at one break,
//     so the nearest position reaching r and the one with the longest stretch are among p
//     positions at either end of the run (the run keeps the period, so the pattern's head recurs
//     every p positions in it). Where no candidate reaches r, the longest stretch of all runs,
//     the nearest of equal ones, is the result if it is at least best.
// Where the break's context is common (more than NearestPeriodContextsUpTo of its entries read
// before one is longer than r, or to be read whole), this is not taken (false) and the walk goes
// forward. The index must cover the pattern's own entry of the context, at P + r + 1 - minMatch.
// Otherwise the result is `result`.
template <class Context>
inline bool nearestPeriodMatch(const Candidates& candidates, MatchIndex& index,
                               const std::uint64_t* bits, std::uint32_t lo, std::uint32_t best,
                               std::uint32_t bestPosition, std::uint32_t p, std::uint32_t r,
                               Match& result) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    // Named one by one: the lambdas below cannot capture structured bindings in every compiler.
    const std::uint8_t* window = candidates.window;
    const std::uint16_t* positions = candidates.positions;
    const std::uint32_t P = candidates.P;
    const std::uint32_t maxLen = candidates.maxLen;
    const std::uint8_t* pattern = window + P;
    // The context that ends at the break: the pair or the triple at offset r + 1 - m.
    const std::uint32_t at = r + 1 - m;
    VORLAK_ASSERT(r < maxLen && r > LongMatch && P + at <= index.end && lo + 2 <= P);

    // Longer than r: the context at the break is the pattern's. The pattern's own entry of it
    // ends the entries to read, and their count decides: where the context is a common one,
    // reading them all would cost more than walking the stretches forward. In the 2-byte context
    // the entries below P - W are retired, as the pair's own search would retire them; a 3-byte
    // group may hold other triples of its key, passed over by their tags, and one ordered by
    // first byte is not in position order, so the walk goes forward there.
    const std::uint32_t key = Context::key(pattern + at);
    if (m == 3 && (index.ordered[key >> 6] >> (key & 63) & 1u) != 0) return false;
    std::uint16_t& contextStart = index.groupStart[key];
    const std::uint32_t contextEnd = index.slot[P + at];
    VORLAK_ASSERT(positions[contextEnd] == P + at);
    std::uint32_t g = contextStart;
    if constexpr (m == 2) {
        if (g < contextEnd && positions[g] + W < P) g = firstWithinWindow(positions, g + 1, P - W);
        contextStart = static_cast<std::uint16_t>(g);
    }
    const Tag* tags = index.tags.data();
    const Tag contextMask = leadingBytes<Tag>(m);
    // The entries from `from` to `to` - 1 of a group, ascending: the pattern's context at offset
    // o found o bytes into a candidate. An entry stands for one from lo to below `below`.
    struct Span {
        std::uint32_t from, to, o;
        Tag context;
    };
    auto spanOf = [&](std::uint32_t from, std::uint32_t to, std::uint32_t o) {
        return Span{from, to, o, windowTag(pattern + o) & contextMask};
    };
    auto candidateAt = [&](const Span& span, std::uint32_t k, std::uint32_t below) -> bool {
        const std::uint32_t y = positions[k];
        return y >= lo + span.o && y < below + span.o &&
               (m == 2 || (tags[k] & contextMask) == span.context);
    };
    // The longest candidate of the span longer than `atLeast`, the nearest of equal ones, or the
    // oldest reaching maxLen; distance 0 when none is.
    auto longestOf = [&](const Span& span, std::uint32_t below, std::uint32_t atLeast) {
        Match found{atLeast, 0};
        for (std::uint32_t k = span.from; k < span.to; ++k) {
            if (!candidateAt(span, k, below)) continue;
            const std::uint32_t x = positions[k] - span.o;
            const std::uint32_t length = matchLength(window + x, pattern, 0, maxLen);
            if (length == maxLen) return Match{maxLen, P - x};
            if (length >= found.length && length > atLeast) found = {length, P - x};
        }
        return found;
    };
    const Span breakSpan = spanOf(g, contextEnd, at);
    // The nearest candidate longer than r, from the near end of the break's group.
    Match nearest{0, 0};
    std::uint32_t read = 0;
    for (std::uint32_t k = contextEnd; k-- > g;) {
        if (positions[k] < lo + at) break;
        if (!candidateAt(breakSpan, k, P - 1)) continue;
        if (++read > NearestPeriodContextsUpTo) return false;
        const std::uint32_t x = positions[k] - at;
        const std::uint32_t length = matchLength(window + x, pattern, 0, maxLen);
        if (length > r) {
            nearest = {length, P - x};
            break;
        }
    }
    if (nearest.distance == 0) {
        result = nearestOfPeriod(candidates, bits, lo, best, bestPosition, p, r);
        return true;
    }
    // Only a candidate further off and longer than the nearest one can beat it, and it has the
    // pattern's context that ends at the nearest one's length: where that group is small (a
    // random byte follows the break, say), it is read instead of the rest of the break's group.
    // Where the nearest reaches maxLen, the oldest that does wins, from the break's group.
    const std::uint32_t x0 = P - nearest.distance;
    const std::uint32_t o = nearest.length + 1 - m;
    if (nearest.length < maxLen && P + o <= index.end) {
        const std::uint32_t key2 = Context::key(pattern + o);
        const std::uint32_t end2 = index.slot[P + o];
        const std::uint32_t start2 = index.groupStart[key2];
        VORLAK_ASSERT(positions[end2] == P + o);
        if ((m == 2 || (index.ordered[key2 >> 6] >> (key2 & 63) & 1u) == 0) && start2 <= end2 &&
            end2 - start2 <= contextEnd - g) {
            const Match further = longestOf(spanOf(start2, end2, o), x0, nearest.length);
            result = further.distance != 0 ? further : nearest;
            return true;
        }
    }
    if (contextEnd - g > NearestPeriodContextsUpTo) return false;
    const Match longest = longestOf(breakSpan, P - 1, r);
    VORLAK_ASSERT(longest.distance != 0);
    result = longest;
    return true;
}

// Continues a walk whose best length `best` (> LongMatch, below maxLen) was last reached at the
// window position bestPosition, from entry i on; the first best bytes of the pattern have period p.
template <class Context>
inline Match periodWalk(const Candidates& candidates, MatchIndex& index, std::uint32_t i,
                        std::uint32_t best, std::uint32_t bestPosition, std::uint32_t p) {
    constexpr std::uint32_t m = Context::minMatch;
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    const std::uint8_t* pattern = window + P;
    const Tag* tags = index.tags.data();
    VORLAK_ASSERT(best > LongMatch && best < maxLen && p >= 2 && p <= MaxWalkPeriod);
    // r: how far the pattern keeps its period.
    const std::uint32_t r = p + matchLength(pattern + p, pattern, best - p, maxLen - p);
    const std::uint64_t* bits = periodBreakBits(index.breaks, window, p);
    Match nearest;
    if (r < maxLen && P + r + 1 - m <= index.end &&
        nearestPeriodMatch<Context>(candidates, index, bits, positions[i], best, bestPosition, p, r,
                                    nearest)) {
        return nearest;
    }
    // Where the pattern breaks its period: no stretch over P runs further.
    const std::uint32_t reach = P + r;
    // A candidate that differs within the first p bytes matches fewer than p < best bytes, and
    // its stretch holds only itself.
    const Tag headMask = leadingBytes<Tag>(p);
    const Tag head = windowTag(pattern) & headMask;
    auto offer = [&](std::uint32_t q, std::uint32_t length) {
        if (length < best) return;
        best = length;
        bestPosition = q;
    };
    // The tie of the last stretch longer than r unless an offer of r bytes came after it: its
    // first entry and the position below which its tie lies.
    struct Tie {
        bool pending = false;
        std::uint32_t q = 0;
        std::uint32_t below = 0;
    } tie;
    while (i < stop) {
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        // How far the candidate follows the extension: the pattern's bytes up to r, then the
        // period on, measured to maxLen where the pattern's period reaches it, else as far as a
        // stretch over P could go (to P + r, where the pattern breaks it).
        const std::uint32_t limit = r == maxLen ? maxLen : reach - q;
        // Past its first p bytes the candidate follows the extension as far as it keeps the
        // period itself (the pattern does up to r <= limit).
        if ((tags[i] & headMask) != head) {
            VORLAK_ASSERT(matchLength(candidate, pattern, 0, p) < p);
            ++i;
            continue;
        }
        const std::uint32_t stretch = nextBreak(bits, q + p, r == maxLen ? q + maxLen : reach) - q;
        VORLAK_ASSERT(stretch == std::min(limit, matchLength(candidate, pattern, 0, r) < r
                                                     ? matchLength(candidate, pattern, 0, r)
                                                     : p + matchLength(candidate + p, candidate,
                                                                       r - p, limit - p)));
        VORLAK_ASSERT(stretch >= p && p >= m - 1);
        if (stretch < m) {
            ++i;
            continue;
        }
        if (stretch == maxLen && r == maxLen) return {maxLen, P - q};
        const std::uint32_t e = q + stretch;
        // The same-phase entries of the stretch, when nothing lies between them.
        std::uint32_t last = i + (stretch - m) / p;
        const std::uint32_t seen = std::min(last, stop - 1);
        if (positions[seen] != q + (seen - i) * p) last = i;
        if (stretch < r) {
            offer(q, stretch);
        } else {
            const std::uint32_t lastPosition = q + (last - i) * p;
            if (stretch > r) {
                // The nearest tie: the last same-phase position before e - r, and before P - 1.
                // Only the last offer of r bytes can be the result, so it is placed at the end.
                tie = {true, q, std::min({e - r - 1, P - 2, lastPosition})};
            }
            const std::uint32_t x = e - r;
            if ((x - q) % p == 0 && x <= lastPosition && x + 2 <= P) {
                const std::uint32_t length = matchLength(window + x, pattern, r, maxLen);
                if (length == maxLen) return {maxLen, P - x};
                if (length == r) tie.pending = false; // a later offer of r bytes
                offer(x, length);
            }
        }
        i = last + 1;
    }
    if (tie.pending) offer(tie.q + (tie.below - tie.q) / p * p, r);
    return {best, P - bestPosition};
}

} // namespace vorlak::matchfinder

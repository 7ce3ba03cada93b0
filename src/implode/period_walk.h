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
// it has. Where r = maxLen, the first stretch that reaches it holds the oldest entry reaching
// maxLen. Entries of the key that do not start with the pattern's first minMatch bytes match too
// little and are stepped over one by one. The walk takes over from the tag scan with its best
// length and the position of its best match, and its result is exactly the plain walk's.
#pragma once

#include "format/assert.h"
#include "implode/search_walk.h"

#include <algorithm>
#include <cstdint>

namespace vorlak::matchfinder {

inline constexpr std::uint32_t MaxWalkPeriod = 8;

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

// Continues a walk whose best length `best` (> LongMatch, below maxLen) was last reached at the
// window position bestPosition, from entry i on; the first best bytes of the pattern have period p.
template <class Context>
inline Match periodWalk(const Candidates& candidates, std::uint32_t i, std::uint32_t best,
                        std::uint32_t bestPosition, std::uint32_t p) {
    constexpr std::uint32_t m = Context::minMatch;
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    const std::uint8_t* pattern = window + P;
    VORLAK_ASSERT(best > LongMatch && best < maxLen && p >= 2 && p <= MaxWalkPeriod);
    // r: how far the pattern keeps its period.
    const std::uint32_t r = p + matchLength(pattern + p, pattern, best - p, maxLen - p);
    auto offer = [&](std::uint32_t q, std::uint32_t length) {
        if (length < best) return;
        best = length;
        bestPosition = q;
    };
    while (i < stop) {
        const std::uint32_t q = positions[i];
        const std::uint8_t* candidate = window + q;
        // How far the candidate follows the extension: the pattern's bytes up to r, then the
        // period on, measured to maxLen where the pattern's period reaches it, else as far as a
        // stretch over P could go (to P + r, where the pattern breaks it).
        const std::uint32_t limit = r == maxLen ? maxLen : P + r - q;
        std::uint32_t stretch = matchLength(candidate, pattern, 0, r);
        if (stretch < m) {
            ++i;
            continue;
        }
        if (stretch == r && r < limit) {
            stretch = p + matchLength(candidate + p, candidate, r - p, limit - p);
        }
        if (stretch == maxLen && r == maxLen) return {maxLen, P - q};
        const std::uint32_t e = q + stretch;
        // The same-phase entries of the stretch, when nothing lies between them.
        std::uint32_t last = i + (stretch - m) / p;
        const std::uint32_t seen = std::min(last, stop - 1);
        if (positions[seen] != q + (seen - i) * p) last = i;
        const std::uint32_t lastPosition = q + (last - i) * p;
        if (stretch < r) {
            offer(q, stretch);
        } else {
            if (stretch > r) {
                // The nearest tie: the last same-phase position before e - r, and before P - 1.
                const std::uint32_t below = std::min({e - r - 1, P - 2, lastPosition});
                offer(q + (below - q) / p * p, r);
            }
            const std::uint32_t x = e - r;
            if ((x - q) % p == 0 && x <= lastPosition && x + 2 <= P) {
                const std::uint32_t length = matchLength(window + x, pattern, r, maxLen);
                if (length == maxLen) return {maxLen, P - x};
                offer(x, length);
            }
        }
        i = last + 1;
    }
    return {best, P - bestPosition};
}

} // namespace vorlak::matchfinder

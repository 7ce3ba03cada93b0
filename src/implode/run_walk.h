// Speed-up: the run walk (switch SpeedUp::RunWalk).
//
// A pattern that starts with at least RunWalkFrom bytes of one value c (r bytes of it) takes a
// walk of its own. Its candidates come in stretches of c, and all positions of a stretch but its
// last minMatch - 1 are entries of the group, one after another. Of a stretch from q to its end
// e, the positions before e - r each match exactly r bytes (the last of them, or P - 2, is the
// nearest of these ties), e - r matches r bytes and what follows both runs, and the rest match
// fewer bytes than the first of them. So per stretch the walk measures it, compares at most
// e - r from offset r, and jumps past its entries. Where the pattern's run reaches maxLen, the
// first stretch that does too holds the oldest entry reaching maxLen. Entries of the key that do
// not start with minMatch bytes of c (other byte strings of the same key) match too little
// and are stepped over one by one.
#pragma once

#include "format/assert.h"
#include "implode/match_index.h"
#include "implode/search_walk.h"

#include <algorithm>

#include <cstdint>

namespace vorlak::matchfinder {

// Patterns that start with a run this long take the run walk.
inline constexpr std::uint32_t RunWalkFrom = 8;

inline bool startsWithRun(const std::uint8_t* pattern) {
    static_assert(RunWalkFrom == 8, "one 8-byte load tells a run");
    return load64(pattern) == 0x0101010101010101u * pattern[0];
}

// The search's result for a pattern whose first r bytes are one value (r = maxLen when the run
// reaches maxLen; otherwise the byte after it differs), from the start length `best`.
//
// For an entry q where a stretch of c starts (as far as the walk sees it) and ends at e, every
// position from q to e - minMatch is an entry of the group, next to each other. Only three of
// them can matter:
//   - the positions before e - r see more than r bytes of c: each matches exactly r bytes, and
//     of these ties the last one, T = e - r - 1, is the nearest;
//   - X = e - r sees exactly r bytes of c, like the pattern: r and whatever follows both runs;
//   - the positions after X see fewer than r: only the first of them, when the stretch from q is
//     shorter than r, is the longest (e - q bytes); the rest are shorter still.
template <class Context>
inline Match runWalk(Candidates candidates, std::uint32_t best, std::uint32_t r) {
    constexpr std::uint32_t m = Context::minMatch;
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    const std::uint8_t* pattern = window + P;
    const std::uint8_t c = pattern[0];
    VORLAK_ASSERT(r >= RunWalkFrom && r <= maxLen);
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
    for (std::uint32_t i = first; i < stop;) {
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
        const std::uint32_t last = i + (e - m - q);
        VORLAK_ASSERT(last >= stop || positions[last] == e - m);
        i = last + 1;
    }
    if (!taken) return {best, 0};
    return {best, P - bestPosition};
}

} // namespace vorlak::matchfinder

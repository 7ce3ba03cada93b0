// Speed-up: the run-end search (switch SpeedUp::RunEnd).
//
// A pattern that starts with a run, r bytes of c (minMatch <= r < maxLen) and then a byte X
// other than c, has the run's group for its candidates: in a binary the group of zeros holds
// most positions of every stretch of zeros, and the tag scan would pass over all of them. Yet a
// candidate y is longer than r only where its bytes y to y + r are those of the pattern, so that
// its last minMatch of them, at y + s with s = r + 1 - minMatch, are the pattern's bytes at s:
// y + s is an entry of the group of the key of pattern + s (the end group), which holds few
// entries, since a stretch of c has one position followed by X at most. So the search walks the
// end group instead, each entry shifted back by s, tested on its first min(r + 1, 8) bytes in one
// word and counted on from there, with the rules as they stand: no candidate of length r or less
// can reach maxLen (r < maxLen), so the oldest that does is in the end group, and so is every
// candidate of the longest length above r.
// When none is longer than r, no candidate of the run's group is either: those with at least r
// bytes of c then match exactly r, and the nearest of them is the result. A backward pass over
// the run group's tags finds it where r <= TagBytes; for a longer run the tags show only that
// 8 bytes are c, and the pass tries up to TieTries such entries, measuring each run. Where none
// has r bytes of c, or the tries run out, the search is handed back to the run walk or the tag
// scan.
//
// The end group and the run group differ (the same key and the same first minMatch - 1 bytes c
// would make X equal to c, match_index.h). The end group is walked from its first unretired
// entry, skipping those whose shifted position lies below the run group's first candidate
// without retiring them (the block loop sets the start of the zeros' group itself, and the end
// group may share the zeros' key); in the 3-byte context a group that starts with another first
// byte is ordered by first byte first, and the walk starts at the run of the end triple. Its
// entries stop before the one of P + s, which the build must
// index: near the end of a build the search is handed back. So is a search whose end group is
// not much smaller than the run group, as in data of few byte values.
#pragma once

#include "format/assert.h"
#include "implode/match_index.h"
#include "implode/run_walk.h"
#include "implode/search_walk.h"
#include "implode/tag_scan.h"

#include <cstdint>

namespace vorlak::matchfinder {

// The run-end search applies from this many candidates in the run's group; below it the end
// group's walk saves too little.
inline constexpr std::uint32_t RunEndFrom = 48;

// The length r of the run at the start of the pattern when the run-end search can take it
// (minMatch <= r < maxLen), else 0.
template <class Context>
inline std::uint32_t runEndLength(const std::uint8_t* pattern, std::uint32_t maxLen) {
    const std::uint8_t c = pattern[0];
    if (pattern[1] != c || (Context::minMatch == 3 && pattern[2] != c)) return 0;
    const std::uint32_t r = runLength(pattern, c, maxLen);
    return r < maxLen ? r : 0;
}

// The end group is walked only when it holds at most this fraction of the entries of the run's
// group (counted from their unretired starts).
inline constexpr std::uint32_t EndGroupShare = 8;

// A run longer than the tags: the tie search tries this many entries whose tags are all c before
// it hands the search back.
inline constexpr std::uint32_t TieTries = 8;

struct RunEndResult {
    bool handedBack = false;
    Match match; // the search's result unless handed back
};

template <class Context>
inline RunEndResult runEndSearch(MatchIndex& index, const Candidates& candidates,
                                 std::uint32_t startLength, std::uint32_t r) {
    constexpr std::uint32_t m = Context::minMatch;
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    const std::uint8_t* pattern = window + P;
    VORLAK_ASSERT(r >= m && r < maxLen && first < stop);
    const std::uint32_t s = r + 1 - m;
    if (P + s > index.end) return {true, {}};

    // The end group's entries from the shifted first candidate on, before the one at P + s - 1
    // (its shift is P - 1, never a candidate).
    const std::uint32_t lowest = std::uint32_t{positions[first]} + s;
    const std::uint32_t endKey = Context::key(pattern + s);
    if constexpr (Context::minMatch == 3) {
        // The end group's triple is one run of it once ordered by first byte.
        if (window[positions[index.groupStart[endKey]]] != pattern[s]) {
            orderGroupByFirstByte(index, window, endKey);
        }
    }
    std::uint32_t endStop = index.slot[P + s];
    if (endStop > 0 && std::uint32_t{positions[endStop - 1]} + 1 == P + s) --endStop;
    std::uint32_t j = runOfFirstByte<Context>(
        index, window, index.groupStart[Context::key(pattern + s)], endStop, pattern[s]);
    // Where the end group is not much smaller than the run's (data of few byte values), the
    // tag scan over the run's group costs less.
    if (j < endStop && endStop - j > (stop - first) / EndGroupShare) return {true, {}};
    while (j < endStop && positions[j] < lowest) ++j;

    // Only candidates that agree on the pattern's first r + 1 bytes are longer than r; one word
    // tests up to 8 of them.
    const std::uint64_t head = load64(pattern);
    const std::uint32_t known = std::min(r + 1, TagBytes);
    const std::uint64_t agreeing = leadingBytes<std::uint64_t>(known);
    std::uint32_t best = r + 1;
    std::uint32_t bestPosition = 0;
    bool taken = false;
    for (; j < endStop; ++j) {
        const std::uint32_t y = positions[j] - s;
        if (((load64(window + y) ^ head) & agreeing) != 0) continue;
        const std::uint32_t length = matchLength(window + y, pattern, known, maxLen);
        if (length == maxLen) return {false, {maxLen, P - y}};
        if (length >= best) {
            best = length;
            bestPosition = y;
            taken = true;
        }
    }
    if (taken) {
        if (best <= startLength) return {false, {startLength, 0}};
        return {false, {best, P - bestPosition}};
    }
    if (startLength >= r) return {false, {startLength, 0}};
    const Tag* tags = index.tags.data();
    const Tag mask = leadingBytes<Tag>(r);
    const TagMask run{mask, windowTag(pattern) & mask};
    if (r <= TagBytes) {
        const std::uint32_t tie = lastAgreeing(tags, first, stop, run);
        if (tie == stop) return {true, {}};
        return {false, {r, P - positions[tie]}};
    }
    // The tags show 8 bytes of c; the run is measured on.
    std::uint32_t below = stop;
    for (std::uint32_t tries = 0; tries < TieTries; ++tries) {
        const std::uint32_t tie = lastAgreeing(tags, first, below, run);
        if (tie == below) break;
        const std::uint32_t q = positions[tie];
        if (runLength(window + q, pattern[0], r) == r) return {false, {r, P - q}};
        below = tie;
    }
    return {true, {}};
}

} // namespace vorlak::matchfinder

/*
 * Picks one of several equivalent walks for a search and returns its match. Control enters at
 * walkCandidates, which bundles the group's entries, the position and the length limit into one
 * Candidates value, then tries the run-end search, the run walk and the tag scan in that order.
 * Searches with switches turned off that neither run search takes go through walkWithout.
 * plainWalk serves both as the fallback without the tag scan and as the reference that the
 * assertion compares each result with.
 */
#include "implode/match_search.h"

#include "format/assert.h"
#include "implode/border_scan.h"
#include "implode/run_end.h"
#include "implode/run_walk.h"
#include "implode/search_walk.h"
#include "implode/tag_scan.h"

namespace vorlak {

namespace matchfinder {
namespace {

// The rules over every candidate in turn, each counted from its first byte; the border scan may
// take over where tryBorderScan.
template <class Context>
Match plainWalk(const Candidates& candidates, std::uint32_t startLength, bool tryBorderScan) {
    const std::uint8_t* pattern = candidates.window + candidates.P;
    Match best{startLength, 0};
    for (std::uint32_t i = candidates.first; i < candidates.stop; ++i) {
        const std::uint32_t q = candidates.positions[i];
        const std::uint32_t length =
            matchLength(candidates.window + q, pattern, 0, candidates.maxLen);
        // Entries ascend by position, so returning at the first full-length candidate gives the
        // oldest one.
        if (length == candidates.maxLen) return {length, candidates.P - q};
        // Equal lengths pass, so the nearer candidate replaces the earlier one. With startLength
        // 4, a candidate of length 4 is taken and returned with its distance: a tie, which callers
        // read as no match.
        if (length < best.length || length < Context::minMatch) continue;
        best = {length, candidates.P - q};
        if (tryBorderScan && length > LongMatch && i + 2 < candidates.stop) {
            // Unless declined, the scan's match is final for the whole walk. After a decline the
            // loop goes on from the next entry with best intact, and the scan is not tried again.
            const ScanResult scan = longMatchScan(candidates, i, length);
            if (!scan.declined) return scan.match;
            tryBorderScan = false;
        }
    }
    return best;
}

// The walk for a test that turned speed-ups off.
template <class Context>
[[gnu::noinline]] Match walkWithout(SearchOptions options, Candidates candidates, MatchIndex& index,
                                    std::uint32_t startLength) {
    const Tag* tags = index.tags.data();
    const bool borderScan = options.uses(SpeedUp::BorderScan);
    // A null index is how the tag walk is told to leave the period walk out.
    MatchIndex* periodWalk = options.uses(SpeedUp::PeriodWalk) ? &index : nullptr;
    if (!options.uses(SpeedUp::TagScan))
        return plainWalk<Context>(candidates, startLength, borderScan);
    if (!options.uses(SpeedUp::EarlyTest)) {
        return tagWalk<Context, false>(candidates, tags, startLength, periodWalk, borderScan);
    }
    return tagWalk<Context, true>(candidates, tags, startLength, periodWalk, borderScan);
}

// Whether two results of a search from startLength mean the same.
[[maybe_unused]] bool sameResult(Match a, Match b, std::uint32_t startLength) {
    // With startLength 4, {4, 0} and {4, 90} both mean that nothing longer was found, so their
    // distances may differ.
    if (a.length <= startLength) return b.length <= startLength;
    return a.length == b.length && a.distance == b.distance;
}

} // namespace
} // namespace matchfinder

template <class Context>
Match walkCandidates(Imploder& engine, std::uint32_t P, std::uint32_t i, std::uint32_t stop,
                     std::uint32_t startLength, std::uint32_t maxLen) {
    using namespace matchfinder;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    const std::uint8_t* window = engine.window.data();
    const std::uint8_t* pattern = window + P;
    MatchIndex& index = engine.index;
    const std::uint16_t* positions = index.positions.data();
    const Candidates candidates{window, positions, i, stop, P, maxLen};
    const SearchOptions options = engine.searchOptions;
    Match found;
    // Starts as handed back, so a search that never reaches runEndSearch falls through to the
    // other walks.
    RunEndResult runEnd{true, {}};
    std::uint32_t run = 0;
    // The order of the tests matters: run must be set, and nonzero, before runEndSearch receives
    // it.
    if (stop - i >= RunEndFrom && options.uses(SpeedUp::RunEnd) &&
        (run = runEndLength<Context>(pattern, maxLen)) != 0 &&
        !(runEnd = runEndSearch<Context>(index, candidates, startLength, run)).handedBack) {
        found = runEnd.match;
    } else if (maxLen >= RunWalkFrom && startsWithRun(pattern) && options.uses(SpeedUp::RunWalk)) {
        found = runWalk<Context>(candidates, startLength, runLength(pattern, pattern[0], maxLen));
    } else if (options.off == 0) [[likely]] {
        found = tagWalk<Context, true>(candidates, index.tags.data(), startLength, &index, true);
    } else {
        found = walkWithout<Context>(options, candidates, index, startLength);
    }
    VORLAK_ASSERT(
        sameResult(found, plainWalk<Context>(candidates, startLength, false), startLength));
    VORLAK_ASSERT(found.length <= startLength || (found.distance >= 2 && found.distance <= W));
    return found;
}

// The template's body is visible only here, so the calls from findMatch in other sources link
// against these two instantiations.
template Match walkCandidates<TwoByteContext>(Imploder&, std::uint32_t, std::uint32_t,
                                              std::uint32_t, std::uint32_t, std::uint32_t);
template Match walkCandidates<ThreeByteContext>(Imploder&, std::uint32_t, std::uint32_t,
                                                std::uint32_t, std::uint32_t, std::uint32_t);

} // namespace vorlak

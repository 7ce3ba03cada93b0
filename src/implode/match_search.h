// The match finder.
//
// Algorithm
// ---------
// For a position P of a block, findMatch looks for the longest earlier occurrence of the bytes
// that start at P. The candidates are the entries q of P's group in the match index (positions
// whose context key equals P's), walked in ascending order from the group's first unretired
// entry up to, not including, the first entry at or after P - 1: a match never has distance 1,
// and P's own entry (or P - 1's) stops the walk before it can leave the group. Entries below
// P - W lie outside every later window of the index build too (positions are searched in
// ascending order, through every block the build serves), so the walk retires them: the group's
// start moves past them for good. In the 3-byte context a group may hold triples of several first
// bytes; a search whose group starts with another one has it ordered by first byte (match_index.h)
// and walks the run of its own triple, found by two binary searches, without retiring. For each q
// the match length is the number of leading bytes with
// window[q + i] == window[P + i], counted up to maxLen; the source may overlap P, which is how runs
// are found.
//
// Rules
// -----
// These make the result unique; the plain walk applies them as they stand:
//   - a candidate that reaches maxLen ends the search at once, so the oldest such one wins;
//   - otherwise the longest wins, and an equal length replaces the earlier candidate, so the
//     nearest of equally long matches wins;
//   - a match shorter than the minimum match, or than the start length, is no match.
//
// Parameters
// ----------
//   P            the window position searched; the current index build covers it. A build
//                covers several blocks; entries past P are never walked, and entries below
//                P - W are retired, so the candidates are the same as one build per block gives.
//   startLength  the best length so far: minMatch - 1 for the main search, the pending match's
//                length for the look-ahead search (which wants only a longer match).
//   maxLen       min(end - P + tailMargin, MaxMatch), from the block: no match runs past the
//                block and its lookahead (the window may hold later blocks already), and in the
//                last block none runs past the data.
//   result       {length, distance}: the match when length > startLength. Anything else means
//                none was found (distance 0, or a tie at the start length, which the look-ahead
//                ignores).
//
// Speed-ups
// ---------
// Each finds exactly the plain walk's match, and each can be turned off alone
// (Imploder::searchOptions) so that tests can show it: the run-end search (run_end.h), the tag
// scan (tag_scan.h), the early test (early_test.h), the run walk (run_walk.h), the period walk
// (period_walk.h) and the border scan (border_scan.h). A pattern that starts with a run, in a
// group of at least RunEndFrom candidates, first takes the run-end search, which walks the group
// of the bytes at the run's end instead; what it hands back, and a run of RunWalkFrom bytes or
// more in a smaller group, takes the run walk; the tag scan takes the rest, and once its best
// length passes LongMatch it hands a pattern with a period of 2 to 8 bytes to the period walk,
// any other to the border scan. The sanitizer build checks every result against the plain walk.
//
// Cost
// ----
// What a search costs is the number of entries it reads. The index keys (match_index.h) keep a
// group to nearly one byte string, so in text and code few entries are read that do not share
// the first minMatch bytes; the tag scan passes over the rest eight at a time. Repetitive data
// fills groups with entries that all match for a long stretch: runs and short periods are walked
// a stretch at a time, longer periods with the border table. Binaries are full of short stretches
// of zeros, whose group the tag scan would read whole for every pattern such as 00 00 48 8B; the
// run-end search reads the few entries of 00 48 instead (it took 11% off a whole run over real
// files, and 2% more once it took runs of 8 bytes and more too). A search with no candidate left
// costs only its inline part (findMatch below): the group's start, P's slot and the retiring of
// entries that fell out of the window. The index build is the other large cost, about 16
// instructions per position; one build serves as many blocks as BuildSpan holds, so the history is
// indexed again less often. Retiring tests eight entries a round once the first is out of the
// window: groups that shed entries as the window moves mostly shed several (it took 2.5% off a
// whole run over real files). Tried and left out: the run walk for runs shorter than RunWalkFrom in
// large groups, with or without finding a long stretch's end by a galloping search over its entries
// (the stretches of zeros in binaries are mostly short, and a step per stretch costs more than the
// tag scan's per entry), the walks for runs out of line (the saved registers cost more than they
// free), a table for the byte masks, and handing patterns to the period walk below LongMatch
// (ordinary data has many short periodic prefixes).
#pragma once

#include "format/assert.h"
#include "implode/imploder.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlak {

// The first entry from i on whose position is oldest or later, where one at most a build's worth
// of entries on is: eight entries a round where SSE2 is there, as a group that sheds entries mostly
// sheds several (the table has room for a round past its last entry).
inline std::uint32_t firstWithinWindow(const std::uint16_t* positions, std::uint32_t i,
                                       std::uint32_t oldest) {
#if defined(__SSE2__)
    static_assert(MaxIndexedPositions + 7 < IndexTableSize);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(oldest));
    for (;; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(positions + i));
        // How far each position lies before oldest: zero where it does not.
        const __m128i before = _mm_subs_epu16(limit, eight);
        const unsigned within =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(before, _mm_setzero_si128())));
        if (within != 0) return i + static_cast<std::uint32_t>(std::countr_zero(within)) / 2;
    }
#else
    while (positions[i] < oldest) ++i;
    return i;
#endif
}

// Up to this many candidates, a look-ahead search tests their tags inline first.
inline constexpr std::uint32_t QuickLookAheadUpTo = 16;

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0; // 0: no candidate taken
};

// The walk over the candidates, entries i to stop - 1 of P's group (i < stop, none of them
// retired, startLength < maxLen).
template <class Context>
Match walkCandidates(Imploder& engine, std::uint32_t P, std::uint32_t i, std::uint32_t stop,
                     std::uint32_t startLength, std::uint32_t maxLen);

// The candidates of P and the retiring of entries, inline in the block loop: most positions of
// text and code have none left to walk.
template <class Context>
inline Match findMatch(Imploder& engine, std::uint32_t P, std::uint32_t startLength,
                       std::uint32_t maxLen) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    VORLAK_ASSERT(startLength + 1 >= m && maxLen >= m && maxLen <= MaxMatch);
    MatchIndex& index = engine.index;
    std::uint16_t& groupStart = index.groupStart[Context::key(engine.window.data() + P)];
    const std::uint16_t* positions = index.positions.data();
    VORLAK_ASSERT(positions[index.slot[P]] == P);

    // The candidates are the entries before P's own, and before P - 1's when it shares the key.
    // P's own entry is the group's first unretired one when there are none, the usual case, so
    // that is tested first.
    std::uint32_t stop = index.slot[P];
    std::uint32_t i = groupStart;
    if (i >= stop) return {};
    if (std::uint32_t{positions[stop - 1]} + 1 == P) --stop;
    if (i >= stop) return {};
    if (Context::minMatch == 3 && engine.window[positions[i]] != engine.window[P]) {
        // The group starts with triples of other first bytes: ordered by first byte, the
        // candidates are the run of P's own, from its first entry within the window. The entries
        // of the runs before it keep the group's start, so none is retired.
        orderGroupByFirstByte(index, engine.window.data(), Context::key(engine.window.data() + P));
        stop = index.slot[P];
        if (stop > 0 && std::uint32_t{positions[stop - 1]} + 1 == P) --stop;
        i = runOfFirstByte<Context>(index, engine.window.data(), i, stop, engine.window[P]);
        i = static_cast<std::uint32_t>(
            std::partition_point(positions + i, positions + stop,
                                 [&](std::uint16_t q) { return q + W < P; }) -
            positions);
        if (startLength >= maxLen) return {startLength, 0};
        if (i >= stop) return {};
        return walkCandidates<Context>(engine, P, i, stop, startLength, maxLen);
    }

    // Retire the entries below P - W: they are out of reach for the rest of the build. The entry
    // at stop (P's own, or P - 1's) lies within the window, so the loop needs no other bound.
    VORLAK_ASSERT(P >= W);
    const std::uint32_t oldest = P - W; // P lies past the history, which is longer than W
    if (positions[i] < oldest) i = firstWithinWindow(positions, i + 1, oldest);
    VORLAK_ASSERT(i <= stop);
    groupStart = static_cast<std::uint16_t>(i);

    // Only a look-ahead search can start at maxLen or beyond; no candidate can then be longer.
    if (startLength >= maxLen) return {startLength, 0};
    if (i >= stop) return {};
    // A look-ahead search wants a longer match only, and mostly finds none: where a few
    // candidates' tags show that none agrees on one byte more, the walk is not called.
    if (startLength >= m && startLength < TagBytes && stop - i <= QuickLookAheadUpTo) {
        const std::uint32_t bytes = startLength + 1;
        const Tag mask = bytes == TagBytes ? ~Tag{0}
                         : std::endian::native == std::endian::little
                             ? (Tag{1} << (8 * bytes)) - 1
                             : ~Tag{0} << (8 * (TagBytes - bytes));
        const Tag want = windowTag(engine.window.data() + P) & mask;
        const Tag* tags = index.tags.data();
        std::uint32_t k = i;
        while (k < stop && (tags[k] & mask) != want) ++k;
        if (k == stop) {
            VORLAK_ASSERT(walkCandidates<Context>(engine, P, i, stop, startLength, maxLen).length <=
                          startLength);
            return {startLength, 0};
        }
        // The candidates before k are no longer than startLength: none of them can be the result.
        i = k;
    }
    return walkCandidates<Context>(engine, P, i, stop, startLength, maxLen);
}

} // namespace vorlak

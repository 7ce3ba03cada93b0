// The match finder.
//
// Algorithm
// ---------
// For a position P of the block, findMatch looks for the longest earlier occurrence of the bytes
// that start at P. The candidates are the entries q of P's group in the match index (positions
// whose context key equals P's), walked in ascending order from the group's first unretired
// entry up to, not including, the first entry at or after P - 1: a match never has distance 1,
// and P's own entry (or P - 1's) stops the walk before it can leave the group. For each q the
// match length is the number of leading bytes with window[q + i] == window[P + i], counted up to
// maxLen; the source may overlap P, which is how runs are found.
//
// The rules that make the result unique, and that every shortcut below must keep:
//   - a candidate that reaches maxLen ends the search at once, so the oldest such one wins;
//   - otherwise the longest wins, and an equal length replaces the earlier candidate, so the
//     nearest of equally long matches wins;
//   - a match shorter than the minimum match is no match.
//
// Parameters
// ----------
//   P            the window position searched; the index of the current block covers it.
//   startLength  the best length so far: minMatch - 1 for the main search, the pending match's
//                length for the look-ahead search (which wants only a longer match).
//   maxLen       min(end - P + tailMargin, MaxMatch), from the block: no match runs past the
//                loaded data, and in the last block none runs past the data.
//   result       {length, distance}; distance 0 means no candidate was taken (the length is then
//                0 when the group had no candidate at all, otherwise the start length). A match
//                only as long as the start length may be reported either way: the look-ahead
//                uses a result only when it is longer than its start length.
//
// Optimizations
// -------------
//   - Retiring: entries below P - W lie outside every later window of the block too (positions
//     are searched in ascending order), so the group's start is advanced past them for good.
//   - Walk bounds: the index records each position's slot, so the walk knows where P's own entry
//     (or P - 1's) stands and runs up to it without testing every position it reads.
//   - Tags: beside each entry the index keeps the first 8 bytes at its position. A candidate can
//     only reach best if it agrees on every byte before offset best, so tags are tested first
//     (a few entries one by one, then eight per round of four SSE2 compares packed into one mask;
//     a test of at most 4 bytes gathers the tags' low halves and takes two compares a round),
//     which skips runs of entries that share the key but not the bytes. While best is below 8 the
//     tags also hold byte best, so they tell ties from longer matches: the walk jumps straight to
//     the next entry that agrees on best + 1 bytes, and the ties it passes over matter only when no
//     longer entry follows, when the last of them (found by one backward pass) is the nearest.
//     That pass is skipped while best is still the start length: the main search has no ties
//     there (see the key below), and the look-ahead has no use for them.
//     From best = 8 to 16 the tag and the 8-byte word ending at best - 1 cover the whole
//     prefix; the exact length is counted 8 bytes at a time only for candidates that can
//     beat best.
//   - The key settles one context byte: with equal keys, the first byte settles the second in
//     the 2-byte context, the first two settle the third in the 3-byte context. So an entry
//     that agrees on minMatch - 1 bytes agrees on minMatch, and the main search never ties at
//     its start length.
//   - Run walk: a pattern that starts with at least 8 bytes of one value c (r bytes of it) takes
//     a walk of its own (runMatchScan). Its candidates come in stretches of c, and all positions
//     of a stretch but its last minMatch - 1 are entries of the group, one after another. Of a
//     stretch from q to its end e, the positions before e - r each match exactly r bytes (the
//     last of them, or P - 2, is the nearest of these ties), e - r matches r bytes and what
//     follows both runs, and the rest match fewer bytes than the first of them. So per stretch
//     the walk measures it, compares at most e - r from offset r, and jumps past its entries.
//     Where the pattern's run reaches maxLen, the first stretch that does too holds the oldest
//     entry reaching maxLen. Entries of the key that do not start with minMatch bytes of c
//     (3-byte: c, x, y with x + y = 2c) match too little and are stepped over one by one.
//   - longMatchScan: once best exceeds 16 and at least two candidates remain, a pass with the
//     border table (the failure function of string matching) over the pattern takes over. For
//     the entry just compared, it knows how far the compared stretch overlaps the next entries;
//     an entry whose overlap is no border of the matched prefix cannot match as far as the
//     overlap and is skipped unread, and at the border alignment the first border bytes are
//     known to agree. A decline test (the mean border below a quarter of best) keeps the scan to
//     patterns that largely repeat themselves, such as runs, where hundreds of candidates would
//     each match for a long stretch. The scan gives exactly the plain walk's result: where the
//     entry compared last matched no byte at all, there is no stretch to reuse, and the next
//     entry is compared from its first byte.
#pragma once

#include "implode/imploder.h"

#include <cstdint>

namespace vorlak {

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0; // 0: no candidate taken
};

template <class Context>
Match findMatch(Imploder& engine, std::uint32_t position, std::uint32_t startLength);

} // namespace vorlak

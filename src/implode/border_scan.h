// Speed-up: the border scan (switch SpeedUp::BorderScan).
//
// Once the best length exceeds LongMatch and at least two candidates remain, a pass with the
// border table (the failure function of string matching) over the pattern may take the rest of
// the walk over. For the entry just compared it knows how far the compared stretch overlaps the
// next entries: an entry whose overlap is no border of the matched prefix cannot match as far as
// the overlap and is skipped unread, and at the border alignment the first border bytes are known
// to agree. A decline test (the mean border below a quarter of the best length) keeps the scan to
// patterns that largely repeat themselves, such as runs, where hundreds of candidates would each
// match for a long stretch; a walk that is declined goes on plainly. Where the entry compared
// last matched no byte at all there is no stretch to reuse, and the next entry is compared from
// its first byte. The result is exactly the plain walk's over the same entries.
#pragma once

#include "implode/search_walk.h"

#include <cstdint>

namespace vorlak::matchfinder {

struct ScanResult {
    bool declined = false;
    Match match; // the search's final result unless declined
};

// Continues a walk of `candidates` whose best length `best` (LongMatch + 1 to maxLen - 1) has just
// been reached at entry baseIndex, with at least two more entries before stop.
ScanResult longMatchScan(Candidates candidates, std::uint32_t baseIndex, std::uint32_t best);

} // namespace vorlak::matchfinder

#include "implode/match_index.h"

#include <algorithm>

namespace vorlak {

// Algorithm: a counting sort in three linear passes and no comparisons.
//  1. count the positions of each key;
//  2. a running sum turns each count into the index just past its group's end;
//  3. walking the positions downward, each one is placed in front of what its group holds so far.
// Step 3 also stores each entry's tag beside it and each position's slot. It fills every group from
// its end with descending positions, so each group ends up ascending, and each groupStart entry is
// left at its group's first index.
template <class Context>
void buildMatchIndex(MatchIndex& index, const std::uint8_t* window, std::uint32_t lo,
                     std::uint32_t end) {
    std::uint16_t* groupStart = index.groupStart.data();
    std::fill_n(groupStart, Context::keyCount, std::uint16_t{0});
    for (std::uint32_t p = lo; p <= end; ++p) ++groupStart[Context::key(window + p)];
    std::uint32_t total = 0;
    for (std::uint32_t k = 0; k < Context::keyCount; ++k) {
        total += groupStart[k];
        groupStart[k] = static_cast<std::uint16_t>(total);
    }
    std::uint16_t* positions = index.positions.data();
    Tag* tags = index.tags.data();
    std::uint16_t* slots = index.slot.data();
    for (std::uint32_t p = end + 1; p-- > lo;) {
        const std::uint16_t slot = --groupStart[Context::key(window + p)];
        positions[slot] = static_cast<std::uint16_t>(p);
        tags[slot] = windowTag(window + p);
        slots[p] = slot;
    }
}

template void buildMatchIndex<TwoByteContext>(MatchIndex&, const std::uint8_t*, std::uint32_t,
                                              std::uint32_t);
template void buildMatchIndex<ThreeByteContext>(MatchIndex&, const std::uint8_t*, std::uint32_t,
                                                std::uint32_t);

} // namespace vorlak

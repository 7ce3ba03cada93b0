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
// not start with minMatch bytes of c (3-byte context: c, x, y with x + y = 2c) match too little
// and are stepped over one by one.
#pragma once

#include "implode/search_walk.h"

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
template <class Context> Match runWalk(Candidates candidates, std::uint32_t best, std::uint32_t r);

} // namespace vorlak::matchfinder

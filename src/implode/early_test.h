// Speed-up: the early test (switch SpeedUp::EarlyTest; used by the tag scan).
//
// A candidate can only reach the best length so far if it agrees on all bytes 0 to best - 1.
// Its tag settles the first min(best, TagBytes); from best = 9 to 16 the 8-byte word ending at
// byte best - 1 covers the rest, so a candidate that fails it is passed over uncounted, and one
// that passes is known to be at least best long: its byte at offset best then tells a tie (the
// nearer wins, uncounted) from a longer match. Beyond 16 the word is a filter only.
#pragma once

#include "implode/match_index.h"
#include "implode/search_walk.h"

#include <cstdint>

namespace vorlak::matchfinder {

class EarlyTest {
  public:
    EarlyTest(const std::uint8_t* pattern, std::uint32_t best)
        : best_(best), tail_(best > TagBytes ? load64(pattern + best - 8) : 0) {}

    // False when the candidate, whose tag agrees on its first min(best, TagBytes) bytes, differs
    // from the pattern in the 8 bytes up to best - 1.
    bool mayReach(const std::uint8_t* candidate) const {
        return best_ <= TagBytes || load64(candidate + best_ - 8) == tail_;
    }
    // Whether passing settles all of bytes 0 to best - 1.
    bool exact() const { return best_ <= TagBytes + 8; }

  private:
    std::uint32_t best_;
    std::uint64_t tail_;
};

} // namespace vorlak::matchfinder

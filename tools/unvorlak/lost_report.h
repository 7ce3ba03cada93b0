// What recovery lost, where a user looks: the lines of -t for entries whose bytes are not all
// there (named by their headers) and stretches of bytes that hold no whole entry, the notes
// under a listing, and the warning for a NAME that matches only lost entries.
#pragma once

#include <cstddef>

#include "run_state.h"

namespace vorlak {

struct LostCount {
    std::size_t entries = 0; // named
    std::size_t bytes = 0;   // unnamed stretches
};

// Prints, from record next on, the lost records found before entry index (every one left when
// index is LostReportEnd) that NAMES and -x NAMES choose; unnamed stretches only without NAMES.
// Moves next past them and adds what it printed to count.
constexpr std::size_t LostReportEnd = static_cast<std::size_t>(-1);
void printLost(const UnvorlakRun& run, std::size_t index, std::size_t& next, LostCount& count);

// The notes under a listing: one line for each lost record that would be printed by printLost.
void printLostNotes(const UnvorlakRun& run);

// True when pattern matches a lost entry (one -x NAMES leave in, when leftIn); with warn, the
// warning names the first such entry, where it was lost and why.
[[nodiscard]] bool matchesLost(const UnvorlakRun& run, const char* pattern, bool leftIn, bool warn);

} // namespace vorlak

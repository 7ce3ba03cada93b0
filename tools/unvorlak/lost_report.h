// The lines of -t for what recovery lost: entries whose bytes are not all there, named by their
// headers, and stretches of bytes that hold no whole entry.
#pragma once

#include <cstddef>

#include "options.h"
#include "run_state.h"

namespace vorlak {

struct LostCount {
    std::size_t entries = 0; // named
    std::size_t bytes = 0;   // unnamed stretches
};

// Prints, from record next on, the lost records found before entry index (every one left when
// index is LostReportEnd) that NAMES choose; unnamed stretches only without NAMES. Moves next
// past them and adds what it printed to count.
constexpr std::size_t LostReportEnd = static_cast<std::size_t>(-1);
void printLost(const UnvorlakRun& run, const UnvorlakOptions& options, std::size_t index,
               std::size_t& next, LostCount& count);

} // namespace vorlak

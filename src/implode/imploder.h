// The engine state: everything the packer works on, fixed in size, one instance for the run.
// It may live in static storage; a fresh, value-initialised one is ready for use, and it is all
// zero, so a static one takes no space in the program file.
#pragma once

#include "format/code_set.h"
#include "format/stream_format.h"
#include "implode/bit_writer.h"
#include "implode/match_index.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

// Receives the live percentage, 0 to 99, once per fetched block.
using ProgressSink = void (*)(void* context, std::uint32_t percent);

// The speed-ups of the match search (match_search.h). Each finds exactly the match the plain walk
// finds; tests turn them off one at a time to show that the streams stay the same.
enum class SpeedUp : std::uint8_t {
    BorderScan = 1,  // long matches in repetitive data continued with the border table
    RunWalk = 2,     // patterns that start with a run walked stretch by stretch
    TagScan = 4,     // candidates chosen by their tags, ties told from longer matches unread
    EarlyTest = 8,   // candidates that cannot reach the best length passed over before counting
    PeriodWalk = 16, // patterns with a short period walked stretch by stretch
    RunEnd = 32,     // patterns that start with a short run searched by the bytes at its end
};

// The speed-ups a search leaves out: none unless a test says so.
struct SearchOptions {
    std::uint8_t off = 0; // a set of SpeedUp values
    void turnOff(SpeedUp s) { off = static_cast<std::uint8_t>(off | static_cast<std::uint8_t>(s)); }
    bool uses(SpeedUp s) const { return (off & static_cast<std::uint8_t>(s)) == 0; }
};

// Match comparisons load 8 bytes at a time; the bytes behind the window buffer only keep those
// loads inside the object. They are zero and never part of a result.
inline constexpr std::uint32_t CompareSlack = 8;

struct Imploder {
    // Input side and destination, set per entry by packEntry.
    const std::uint8_t* input = nullptr; // the next source byte to fetch
    std::uint32_t bytesLeft = 0;         // source bytes not fetched yet
    std::uint32_t total = 0;             // the entry's data length
    Destination destination;

    // The mode of the entry in progress and its distance and length code sets (set per entry).
    CompressionMode mode = CompressionMode::Mode4KA;
    const ModeCodeSets* codes = nullptr;

    BitWriter bits;
    MatchIndex index;

    // History (the window plus MaxMatch bytes before the first block), then the blocks one index
    // build serves.
    std::array<std::uint8_t, BuildSpan + CompareSlack> window{};

    // Where the live percentage goes; none by default.
    ProgressSink progress = nullptr;
    void* progressContext = nullptr;

    SearchOptions searchOptions;
};

} // namespace vorlak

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

// Match comparisons load 8 bytes at a time; the bytes behind the window buffer only keep those
// loads inside the object. They are zero and never part of a result.
inline constexpr std::uint32_t CompareSlack = 8;

struct Imploder {
    // Input side and destination, set per entry by packEntry.
    const std::uint8_t* input = nullptr; // the next source byte to fetch
    std::uint32_t bytesLeft = 0;         // source bytes not fetched yet
    std::uint32_t total = 0;             // the entry's data length
    Destination destination;

    // The mode of the entry in progress and its distance and length code sets.
    CompressionMode mode = CompressionMode::Mode4KA;
    const ModeCodeSets* codes = nullptr;

    // The block being searched: the last position a token may start from, and how far past it
    // a match may run (MaxMatch inside the data, minMatch in the last block).
    std::uint32_t end = 0;
    std::uint32_t tailMargin = 0;

    BitWriter bits;
    MatchIndex index;

    // History (the window plus MaxMatch bytes before the block), then the block itself.
    std::array<std::uint8_t, WindowBufferSize + CompareSlack> window{};

    // Where the live percentage goes; none by default.
    ProgressSink progress = nullptr;
    void* progressContext = nullptr;

    // Off only in tests: every candidate is then compared by the plain walk, without the
    // border-table scan and the run walk.
    bool borderScan = true;
};

} // namespace vorlak

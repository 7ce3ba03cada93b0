// The frame of the packer: the data pass block by block through the sliding window to the match
// index and the match search, several blocks to one index build (the window holds them all);
// the last bytes are written as literals, the stream is closed and the rest of the bit block is
// delivered. Every block's fetch reports the live percentage.
#pragma once

#include "format/stream_format.h"
#include "implode/imploder.h"

#include <cstdint>

namespace vorlak {

// Packs the engine's input into its destination in the given mode. The input side and the
// destination must be set; everything else is set up here.
void implodeData(Imploder& engine, CompressionMode mode);

// Runs the blocks for the engine's mode (set up by implodeData); returns the final write index
// of the bit writer.
std::uint32_t processBlocks(Imploder& engine);

// Takes the next block (up to blockSize bytes, already copied into the window with the others of
// its index build) off the input, reports the live percentage to the engine's sink and returns
// the number of bytes fetched.
std::uint32_t fetchBlock(Imploder& engine);

} // namespace vorlak

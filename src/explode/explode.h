// The stream reader: rebuilds an imploded entry's data from its stream, its unpacked size and its
// flags byte. It never reads outside the stream nor writes outside the output, and a damaged
// stream ends with an error result.
#pragma once

#include "format/stream_format.h"

#include <cstddef>
#include <cstdint>

namespace vorlak {

enum class [[nodiscard]] ExplodeResult : std::uint8_t{
    Ok,        // all unpackedSize bytes were rebuilt; bits after the last token are ignored
    Truncated, // the stream ran out of bits before the last byte was produced
    Overrun,   // a match runs past the unpacked size: the stream does not describe this data
    BadFlags,  // the flags byte is neither 0 nor 1, so no mode follows from it
};

// Rebuilds unpackedSize bytes into out (room for unpackedSize bytes) in the mode that flags and
// the size select. On an error, out holds whatever was rebuilt up to the fault.
ExplodeResult explodeStream(const std::uint8_t* stream, std::size_t streamSize,
                            std::uint32_t unpackedSize, std::uint8_t flags, std::uint8_t* out);

// The same with the mode given directly.
ExplodeResult explodeStreamInMode(const std::uint8_t* stream, std::size_t streamSize,
                                  std::uint32_t unpackedSize, CompressionMode mode,
                                  std::uint8_t* out);

} // namespace vorlak

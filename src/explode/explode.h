// The stream reader: rebuilds an imploded entry's data from its stream, its unpacked size and its
// flags byte. It never reads outside the stream nor writes outside the output, and a damaged
// stream ends with an error result.
//
// A stream says itself where it ends: the writer closes it right behind the token that produces
// the last byte, with a 1 bit and zero bits up to the byte boundary (nothing when the tokens end
// on one), so T bits of tokens take exactly ceil(T / 8) bytes. Read exactly, a stream holds for
// one unpacked size only as far as the reader can tell: a size whose tokens end before the
// stream does is not the size the stream was written for, even when the CRC of the shorter data
// happens to match (zeros after a running CRC of 0 keep it 0).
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
    WrongEnd,  // all bytes were rebuilt, but the stream does not end right behind the last token
               // (more bytes follow, or the closing bits are not a 1 and zeros)
};

// How the end of the stream is read: Exact checks the closing bits and the stream's length;
// Ignored stops after the last byte and ignores whatever follows.
enum class StreamEnd : std::uint8_t { Exact, Ignored };

// Rebuilds unpackedSize bytes into out (room for unpackedSize bytes) in the mode that flags and
// the size select. On an error, out holds whatever was rebuilt up to the fault.
ExplodeResult explodeStream(const std::uint8_t* stream, std::size_t streamSize,
                            std::uint32_t unpackedSize, std::uint8_t flags, std::uint8_t* out,
                            StreamEnd end = StreamEnd::Exact);

// The same with the mode given directly.
ExplodeResult explodeStreamInMode(const std::uint8_t* stream, std::size_t streamSize,
                                  std::uint32_t unpackedSize, CompressionMode mode,
                                  std::uint8_t* out, StreamEnd end = StreamEnd::Exact);

} // namespace vorlak

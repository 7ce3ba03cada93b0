// The packer's one entry point: CRC, the flags decision, the mode, imploding, and the fall-back
// to storing when the stream is not shorter than the data.
#pragma once

#include "format/stream_format.h"
#include "implode/imploder.h"

#include <cstdint>

namespace vorlak {

inline constexpr std::uint8_t MethodStored = 0;
inline constexpr std::uint8_t MethodImploded = 3;

// The values of an entry header's packedSize, crc, method and flags.
struct PackResult {
    std::uint16_t packedSize; // the stream's length, or `length` when stored
    std::uint32_t crc;        // the running CRC-32 after the data, not complemented
    std::uint8_t method;      // MethodImploded or MethodStored
    std::uint8_t flags;       // 1: the literal sample was cheap; decides the mode with `length`
};

// Packs `length` bytes (0 to 65280) into destination, which holds at least `length` bytes
// (callers pass capacity == length; more is never used). packedSize == length means stored:
// destination then holds a copy of the source. Never fails.
PackResult packEntry(Imploder& engine, const std::uint8_t* source, std::uint32_t length,
                     std::uint8_t* destination, std::uint32_t capacity);

// Implodes `length` bytes in the given mode, delivering at most `capacity` bytes of the stream;
// returns how many were delivered. packEntry's core; tests use it to force a mode.
std::uint32_t implodeEntry(Imploder& engine, CompressionMode mode, const std::uint8_t* source,
                           std::uint32_t length, std::uint8_t* destination, std::uint32_t capacity);

} // namespace vorlak

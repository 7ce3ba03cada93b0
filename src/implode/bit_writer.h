// Bit output of the packer.
//
// Contract: fields are appended lowest bit first. Each putBits ORs the value, shifted to the free
// bit position, into the 32-bit little-endian word at the write index; that is only correct
// because every byte at and after the write index is zero, which the block guarantees: it is
// zeroed when an entry starts and behind every flush. A field is at most 16 bits wide, so with
// at most 7 bits in use it always fits the word. A token starts below byte 1024 and is at most
// 33 bits long, so it may spill into the 8 spare bytes but never past byte 1031; the caller
// therefore tests for a full block once per token, not once per field, and calls flushBlock when
// the write index has reached 1024.
#pragma once

#include "format/assert.h"
#include "format/byte_order.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vorlak {

inline constexpr std::uint32_t BitBlockSize = 1024;
inline constexpr std::uint32_t BitBlockSpare = 8;
inline constexpr std::uint32_t MaxFieldWidth = 16;

struct BitWriter {
    std::array<std::uint8_t, BitBlockSize + BitBlockSpare> block{};
    std::uint32_t w = 0; // the byte that receives the next bit
    std::uint32_t b = 0; // the next free bit of byte w (0 to 7); the bits above it are zero
};

// Where finished bytes go: the next destination byte and how many may still be delivered.
struct Destination {
    std::uint8_t* position = nullptr;
    std::uint32_t capacityLeft = 0;
};

inline void resetBitWriter(BitWriter& bits) {
    bits.block.fill(0);
    bits.w = 0;
    bits.b = 0;
}

// Appends a field of `width` bits (value < 2^width, width <= 16).
inline void putBits(BitWriter& bits, std::uint32_t value, std::uint32_t width) {
    VORLAK_ASSERT(width <= MaxFieldWidth && value >> width == 0 && bits.b < 8);
    VORLAK_ASSERT(bits.w + 4 <= bits.block.size());
    std::uint8_t* word = bits.block.data() + bits.w;
    writeLe32(word, readLe32(word) | (value << bits.b));
    bits.b += width;
    bits.w += bits.b >> 3;
    bits.b &= 7;
}

inline std::uint64_t readLe64(const std::uint8_t* p) {
    return readLe32(p) | (std::uint64_t{readLe32(p + 4)} << 32);
}

inline void writeLe64(std::uint8_t* p, std::uint64_t v) {
    writeLe32(p, static_cast<std::uint32_t>(v));
    writeLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The longest token: flag, raw distance bits, distance and length codes and the extra length.
inline constexpr std::uint32_t MaxTokenWidth = 33;

// Appends a whole token of `width` bits (value < 2^width, width <= MaxTokenWidth) as putBits
// appends a field, through the 64-bit word at the write index: a token starts below byte 1024,
// so the word ends within the spare bytes.
inline void putToken(BitWriter& bits, std::uint64_t value, std::uint32_t width) {
    VORLAK_ASSERT(width <= MaxTokenWidth && value >> width == 0 && bits.b < 8);
    VORLAK_ASSERT(bits.w < BitBlockSize);
    std::uint8_t* word = bits.block.data() + bits.w;
    writeLe64(word, readLe64(word) | (value << bits.b));
    bits.b += width;
    bits.w += bits.b >> 3;
    bits.b &= 7;
}

// Copies the first `count` bytes of the block to the destination, cut at the capacity left;
// once that is used up, output is still computed but no longer delivered.
inline void deliverOutput(const BitWriter& bits, Destination& out, std::uint32_t count) {
    const std::uint32_t n = std::min(count, out.capacityLeft);
    std::copy_n(bits.block.data(), n, out.position);
    out.position += n;
    out.capacityLeft -= n;
}

// Delivers the full 1024 bytes and moves the spilled spare bytes to the front.
inline void flushBlock(BitWriter& bits, Destination& out) {
    VORLAK_ASSERT(bits.w >= BitBlockSize && bits.w < BitBlockSize + BitBlockSpare);
    deliverOutput(bits, out, BitBlockSize);
    std::copy_n(bits.block.data() + BitBlockSize, BitBlockSpare, bits.block.data());
    std::fill(bits.block.begin() + BitBlockSpare, bits.block.end(), std::uint8_t{0});
    bits.w -= BitBlockSize;
}

inline void flushIfFull(BitWriter& bits, Destination& out) {
    if (bits.w >= BitBlockSize) flushBlock(bits, out);
}

} // namespace vorlak

// Bit input of the reader: a 64-bit buffer, lowest bit first. Past the end of the stream the
// buffer is filled with zero bits, which are counted; a token that has consumed any of them was
// cut off, so truncation is checked once per token instead of once per bit.
#pragma once

#include "format/byte_order.h"

#include <cstddef>
#include <cstdint>

namespace vorlak {

struct BitReader {
    const std::uint8_t* next;
    const std::uint8_t* end;
    std::uint64_t buffer = 0;
    std::uint32_t count = 0;   // bits in the buffer
    std::uint64_t padding = 0; // zero bits put in past the end of the stream
};

// Tops the buffer up to at least 56 bits.
inline void refill(BitReader& r) {
    if (r.end - r.next >= 8) {
        const std::uint64_t word =
            readLe32(r.next) | (static_cast<std::uint64_t>(readLe32(r.next + 4)) << 32);
        r.buffer |= word << r.count;
        r.next += (63 - r.count) >> 3;
        r.count |= 56;
        return;
    }
    while (r.count <= 56) {
        std::uint64_t byte = 0;
        if (r.next < r.end) {
            byte = *r.next++;
        } else {
            r.padding += 8;
        }
        r.buffer |= byte << r.count;
        r.count += 8;
    }
}

inline void consume(BitReader& r, std::uint32_t n) {
    r.buffer >>= n;
    r.count -= n;
}

inline std::uint32_t takeBits(BitReader& r, std::uint32_t n) {
    const auto value = static_cast<std::uint32_t>(r.buffer & ((std::uint64_t{1} << n) - 1));
    consume(r, n);
    return value;
}

// True when bits from beyond the end of the stream have been consumed.
inline bool ranOut(const BitReader& r) {
    return r.padding > r.count;
}

} // namespace vorlak

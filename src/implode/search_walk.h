// What the walks of the match search share: the candidates of one search and the comparison of
// window bytes. Internal to the match search.
#pragma once

#include "format/stream_format.h"
#include "implode/match_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vorlak::matchfinder {

// The candidates of one search: the group entries first to stop - 1 (ascending positions, all
// within the window of P and at least 2 before it), the searched position P and maxLen.
struct Candidates {
    const std::uint8_t* window;
    const std::uint16_t* positions;
    std::uint32_t first;
    std::uint32_t stop;
    std::uint32_t P;
    std::uint32_t maxLen;
};

// Beyond this best length the border scan may take the walk over.
inline constexpr std::uint32_t LongMatch = 16;

// Comparison loads: raw bytes of the window, not fields of any format.
inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t firstDifferingByte(std::uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(std::countr_zero(difference)) >> 3;
    } else {
        return static_cast<std::uint32_t>(std::countl_zero(difference)) >> 3;
    }
}

// A mask of the first n bytes of a native word.
template <class Word> constexpr Word leadingBytes(std::uint32_t n) {
    if (n >= sizeof(Word)) return static_cast<Word>(~Word{0});
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<Word>((Word{1} << (8 * n)) - 1);
    } else {
        return static_cast<Word>(static_cast<Word>(~Word{0}) << (8 * (sizeof(Word) - n)));
    }
}

// The number of equal leading bytes of a and b, counted from `from` (known equal before it) up
// to limit. Loads may read up to 7 bytes past b + limit; the window's slack covers them.
inline std::uint32_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                                 std::uint32_t limit) {
    std::uint32_t n = from;
    while (n < limit) {
        const std::uint64_t difference = load64(a + n) ^ load64(b + n);
        if (difference != 0) return std::min(n + firstDifferingByte(difference), limit);
        n += 8;
    }
    return limit;
}

// The number of leading bytes at p equal to `value`, up to limit. Loads may read up to 7 bytes
// past p + limit; the window's slack covers them.
inline std::uint32_t runLength(const std::uint8_t* p, std::uint8_t value, std::uint32_t limit) {
    const std::uint64_t run = 0x0101010101010101u * value;
    for (std::uint32_t n = 0; n < limit; n += 8) {
        const std::uint64_t difference = load64(p + n) ^ run;
        if (difference != 0) return std::min(n + firstDifferingByte(difference), limit);
    }
    return limit;
}

} // namespace vorlak::matchfinder

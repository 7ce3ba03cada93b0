// Fixed Shannon-Fano code sets. No table travels with the data: both directions build the same
// codes from the bit-length lists of stream_format.h, here at compile time.
#pragma once

#include "format/stream_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlak {

// For each symbol, its bit length L (1 to 16) and its code word: the L code bits in reverse
// order, the first code bit in bit 0, so that writing the word lowest bit first sends the code
// first bit first.
template <std::size_t N> struct CodeSet {
    std::array<std::uint16_t, N> codeWord{};
    std::array<std::uint8_t, N> bitLength{};
};
using SymbolCodeSet = CodeSet<SymbolCount>;
using LiteralCodeSet = CodeSet<LiteralCount>;

// The 64 bit lengths of a packed list. A run that would pass symbol 63 ends the expansion
// unwritten; symbols no run reaches keep length 0.
constexpr std::array<std::uint8_t, SymbolCount> expandLengths(std::span<const std::uint8_t> list) {
    std::array<std::uint8_t, SymbolCount> lengths{};
    std::size_t symbol = 0;
    for (std::uint8_t run : list) {
        const std::size_t count = (run >> 4) + 1u;
        if (symbol + count > SymbolCount) break;
        for (std::size_t i = 0; i < count; ++i) {
            lengths[symbol++] = static_cast<std::uint8_t>((run & 0x0F) + 1);
        }
        if (symbol == SymbolCount) break;
    }
    return lengths;
}

// Code words for N symbols of the given bit lengths (each 1 to 16). Symbols are ordered by
// length, shortest first and stable within a length; walking that order from the back, a 16-bit
// value grows by 2^(16 - L) of the length last passed, and each symbol's code is the top L bits
// of the value it gets. The last symbol of the longest length so gets all zeros.
template <std::size_t N>
constexpr CodeSet<N> buildCodeSet(const std::array<std::uint8_t, N>& lengths) {
    std::array<std::uint16_t, N> order{};
    std::size_t k = 0;
    for (std::uint32_t length = 1; length <= MaxCodeLength; ++length) {
        for (std::size_t symbol = 0; symbol < N; ++symbol) {
            if (lengths[symbol] == length) order[k++] = static_cast<std::uint16_t>(symbol);
        }
    }
    CodeSet<N> set{};
    std::uint32_t value = 0;
    std::uint32_t step = 0;
    std::uint32_t lastLength = 0;
    for (std::size_t position = k; position-- > 0;) {
        const std::uint16_t symbol = order[position];
        const std::uint32_t length = lengths[symbol];
        value = (value + step) & 0xFFFF;
        if (length != lastLength) {
            lastLength = length;
            step = 1u << (MaxCodeLength - length);
        }
        const std::uint32_t code = value >> (MaxCodeLength - length);
        std::uint32_t reversed = 0;
        for (std::uint32_t bit = 0; bit < length; ++bit) {
            reversed |= ((code >> (length - 1 - bit)) & 1u) << bit;
        }
        set.codeWord[symbol] = static_cast<std::uint16_t>(reversed);
        set.bitLength[symbol] = static_cast<std::uint8_t>(length);
    }
    return set;
}

// True when every length is 1 to 16 and the lengths form a complete prefix code:
// the sum of 2^-L over the symbols is exactly 1.
template <std::size_t N> constexpr bool isCompleteCode(const std::array<std::uint8_t, N>& lengths) {
    std::uint64_t sum = 0;
    for (std::uint8_t length : lengths) {
        if (length < 1 || length > MaxCodeLength) return false;
        sum += std::uint64_t{1} << (MaxCodeLength - length);
    }
    return sum == (std::uint64_t{1} << MaxCodeLength);
}

static_assert(isCompleteCode(LiteralLengths));
static_assert(isCompleteCode(expandLengths(Distance4KA)) &&
              isCompleteCode(expandLengths(Length4KA)));
static_assert(isCompleteCode(expandLengths(Distance4KB)) &&
              isCompleteCode(expandLengths(Length4KB)));
static_assert(isCompleteCode(expandLengths(Distance8K)) && isCompleteCode(expandLengths(Length8K)));

// The fixed sets, built once by the compiler.
inline constexpr LiteralCodeSet LiteralCodes = buildCodeSet(LiteralLengths);

struct ModeCodeSets {
    SymbolCodeSet distances;
    SymbolCodeSet lengths;
};

inline constexpr std::array<ModeCodeSets, 3> ModeCodes = {{
    {buildCodeSet(expandLengths(Distance4KA)), buildCodeSet(expandLengths(Length4KA))},
    {buildCodeSet(expandLengths(Distance4KB)), buildCodeSet(expandLengths(Length4KB))},
    {buildCodeSet(expandLengths(Distance8K)), buildCodeSet(expandLengths(Length8K))},
}};

constexpr const ModeCodeSets& modeCodeSets(CompressionMode mode) {
    return ModeCodes[static_cast<std::size_t>(mode)];
}

} // namespace vorlak

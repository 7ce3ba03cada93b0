// Lookup tables that turn the next stream bits into a symbol of a fixed code set. Codes arrive
// first bit first, which is lowest bit first in the bit buffer, so the low `Bits` bits index the
// table directly. Codes longer than `Bits` (rare: long match lengths) are resolved by comparing
// the few long code words one by one.
#pragma once

#include "format/code_set.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

template <std::size_t N, unsigned Bits> struct DecodeTable {
    // symbol | length << 8; length 0 marks the prefix of a code longer than Bits.
    std::array<std::uint16_t, std::size_t{1} << Bits> entry{};
    std::array<std::uint16_t, N> longSymbols{}; // by ascending length
    std::size_t longCount = 0;
    std::array<std::uint16_t, N> codeWord{};
    std::array<std::uint8_t, N> bitLength{};
};

template <unsigned Bits, std::size_t N>
constexpr DecodeTable<N, Bits> buildDecodeTable(const CodeSet<N>& set) {
    DecodeTable<N, Bits> table{};
    table.codeWord = set.codeWord;
    table.bitLength = set.bitLength;
    for (std::uint32_t length = 1; length <= MaxCodeLength; ++length) {
        for (std::size_t symbol = 0; symbol < N; ++symbol) {
            if (set.bitLength[symbol] != length) continue;
            if (length > Bits) {
                table.longSymbols[table.longCount++] = static_cast<std::uint16_t>(symbol);
                continue;
            }
            for (std::uint32_t high = 0; high < (1u << (Bits - length)); ++high) {
                table.entry[set.codeWord[symbol] | (high << length)] =
                    static_cast<std::uint16_t>(symbol | (length << 8));
            }
        }
    }
    return table;
}

struct DecodedSymbol {
    std::uint32_t symbol;
    std::uint32_t length;
};

// Needs at least MaxCodeLength bits in `bits`. The codes are complete, so exactly one matches.
template <std::size_t N, unsigned Bits>
constexpr DecodedSymbol decodeSymbol(const DecodeTable<N, Bits>& table, std::uint64_t bits) {
    const std::uint32_t e = table.entry[bits & ((std::uint64_t{1} << Bits) - 1)];
    if ((e >> 8) != 0) return {e & 0xFFu, e >> 8};
    for (std::size_t i = 0; i < table.longCount; ++i) {
        const std::uint16_t symbol = table.longSymbols[i];
        const std::uint32_t length = table.bitLength[symbol];
        if ((bits & ((std::uint64_t{1} << length) - 1)) == table.codeWord[symbol]) {
            return {symbol, length};
        }
    }
    return {0, 0}; // unreachable for a complete code
}

inline constexpr unsigned LiteralTableBits = 13;
inline constexpr unsigned DistanceTableBits = 8;
inline constexpr unsigned LengthTableBits = 12;

inline constexpr DecodeTable<LiteralCount, LiteralTableBits> LiteralDecode =
    buildDecodeTable<LiteralTableBits>(LiteralCodes);

struct ModeDecodeTables {
    DecodeTable<SymbolCount, DistanceTableBits> distances;
    DecodeTable<SymbolCount, LengthTableBits> lengths;
};

inline constexpr std::array<ModeDecodeTables, 3> ModeDecode = {{
    {buildDecodeTable<DistanceTableBits>(ModeCodes[0].distances),
     buildDecodeTable<LengthTableBits>(ModeCodes[0].lengths)},
    {buildDecodeTable<DistanceTableBits>(ModeCodes[1].distances),
     buildDecodeTable<LengthTableBits>(ModeCodes[1].lengths)},
    {buildDecodeTable<DistanceTableBits>(ModeCodes[2].distances),
     buildDecodeTable<LengthTableBits>(ModeCodes[2].lengths)},
}};

} // namespace vorlak

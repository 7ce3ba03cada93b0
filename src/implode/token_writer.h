// The two tokens of the packed stream and its closing bit, written through the bit writer.
//
//   literal: flag 1, then the byte as 8 raw bits (4K modes) or its literal code (8K mode);
//   match:   flag 0 and the k low bits of D = distance - 1 (one field), the distance code of
//            D >> k, the length code of min(length, 63 + m) - m, and for symbol 63 the extra
//            length in 8 bits.
// After the last token, a stream that does not end on a byte boundary gets one 1 bit; the rest
// of that byte stays zero.
#pragma once

#include "format/code_set.h"
#include "format/stream_format.h"
#include "implode/bit_writer.h"

#include <algorithm>
#include <cstdint>

namespace vorlak {

inline void writeLiteral(BitWriter& bits, bool codedLiterals, std::uint8_t byte) {
    if (codedLiterals) {
        putBits(bits, (std::uint32_t{LiteralCodes.codeWord[byte]} << 1) | 1u,
                LiteralCodes.bitLength[byte] + 1u);
    } else {
        putBits(bits, (std::uint32_t{byte} << 1) | 1u, 9);
    }
}

inline void writeMatch(BitWriter& bits, const ModeCodeSets& codes, std::uint32_t minMatch,
                       std::uint32_t rawDistanceBits, std::uint32_t length,
                       std::uint32_t distance) {
    // The fields gathered lowest first into one token.
    const std::uint32_t d = distance - 1;
    std::uint64_t token = (d & ((1u << rawDistanceBits) - 1)) << 1;
    std::uint32_t width = rawDistanceBits + 1;
    const std::uint32_t high = d >> rawDistanceBits;
    token |= std::uint64_t{codes.distances.codeWord[high]} << width;
    width += codes.distances.bitLength[high];
    const std::uint32_t symbol = std::min(length, ExtraLengthSymbol + minMatch) - minMatch;
    token |= std::uint64_t{codes.lengths.codeWord[symbol]} << width;
    width += codes.lengths.bitLength[symbol];
    if (symbol == ExtraLengthSymbol) {
        token |= std::uint64_t{length - (ExtraLengthSymbol + minMatch)} << width;
        width += ExtraLengthBits;
    }
    putToken(bits, token, width);
}

inline void closeStream(BitWriter& bits) {
    if (bits.b != 0) {
        bits.block[bits.w] = static_cast<std::uint8_t>(bits.block[bits.w] | (1u << bits.b));
        ++bits.w;
        bits.b = 0;
    }
}

} // namespace vorlak

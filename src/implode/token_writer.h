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
    const std::uint32_t d = distance - 1;
    putBits(bits, (d & ((1u << rawDistanceBits) - 1)) << 1, rawDistanceBits + 1);
    const std::uint32_t high = d >> rawDistanceBits;
    putBits(bits, codes.distances.codeWord[high], codes.distances.bitLength[high]);
    const std::uint32_t symbol = std::min(length, ExtraLengthSymbol + minMatch) - minMatch;
    putBits(bits, codes.lengths.codeWord[symbol], codes.lengths.bitLength[symbol]);
    if (symbol == ExtraLengthSymbol) {
        putBits(bits, length - (ExtraLengthSymbol + minMatch), ExtraLengthBits);
    }
}

inline void closeStream(BitWriter& bits) {
    if (bits.b != 0) {
        bits.block[bits.w] = static_cast<std::uint8_t>(bits.block[bits.w] | (1u << bits.b));
        ++bits.w;
        bits.b = 0;
    }
}

} // namespace vorlak

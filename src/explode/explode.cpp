#include "explode/explode.h"

#include "explode/bit_reader.h"
#include "explode/decode_table.h"

#include <algorithm>
#include <cstring>

namespace vorlak {

namespace {

// The widest token: flag, 7 raw distance bits, 8-bit distance code, 16-bit length code and the
// extra length byte. A refill leaves at least 56 bits, so one refill serves a whole token.
static_assert(1 + 7 + 8 + MaxCodeLength + ExtraLengthBits <= 56);
// The farthest a match reaches back is 64 * 2^k = W: the zeros before the data always cover it.
static_assert((SymbolCount << 7) == modeParameters(CompressionMode::Mode8K).windowSize);

// Copies n bytes from d behind out + o; positions before the start read as zero. The caller has
// checked that o + n stays within the output.
void copyMatch(std::uint8_t* out, std::uint32_t o, std::uint32_t d, std::uint32_t n) {
    if (d > o) {
        const std::uint32_t zeros = std::min(n, d - o);
        std::memset(out + o, 0, zeros);
        o += zeros;
        n -= zeros;
    }
    std::uint8_t* to = out + o;
    const std::uint8_t* from = to - d;
    if (n <= d) {
        std::memcpy(to, from, n);
    } else if (d >= 16) {
        // Overlapping: copy in steps of d, each step reading only bytes already produced.
        while (n > 0) {
            const std::uint32_t step = std::min(n, d);
            std::memcpy(to, from, step);
            to += step;
            from += step;
            n -= step;
        }
    } else {
        for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

template <bool CodedLiterals>
ExplodeResult run(BitReader& r, std::uint32_t unpackedSize, const ModeParameters& mode,
                  const ModeDecodeTables& tables, std::uint8_t* out) {
    const std::uint32_t k = mode.rawDistanceBits;
    const std::uint32_t m = mode.minMatch;
    std::uint32_t o = 0;
    while (o < unpackedSize) {
        refill(r);
        if (takeBits(r, 1) != 0) {
            std::uint32_t byte;
            if constexpr (CodedLiterals) {
                const DecodedSymbol literal = decodeSymbol(LiteralDecode, r.buffer);
                consume(r, literal.length);
                byte = literal.symbol;
            } else {
                byte = takeBits(r, 8);
            }
            if (ranOut(r)) return ExplodeResult::Truncated;
            out[o++] = static_cast<std::uint8_t>(byte);
            continue;
        }
        const std::uint32_t low = takeBits(r, k);
        const DecodedSymbol high = decodeSymbol(tables.distances, r.buffer);
        consume(r, high.length);
        const DecodedSymbol symbol = decodeSymbol(tables.lengths, r.buffer);
        consume(r, symbol.length);
        std::uint32_t length = symbol.symbol + m;
        if (symbol.symbol == ExtraLengthSymbol) length += takeBits(r, ExtraLengthBits);
        if (ranOut(r)) return ExplodeResult::Truncated;
        if (length > unpackedSize - o) return ExplodeResult::Overrun;
        copyMatch(out, o, ((high.symbol << k) | low) + 1, length);
        o += length;
    }
    return ExplodeResult::Ok;
}

// True when the stream ends right behind the tokens read so far: its bytes are exactly those
// the tokens took, and in the last one the bit after them is 1 and the bits above it 0.
bool endsExactly(const BitReader& r, const std::uint8_t* stream, std::size_t streamSize) {
    const std::uint64_t loaded = static_cast<std::uint64_t>(r.next - stream) * 8;
    const std::uint64_t tokenBits = loaded + r.padding - r.count;
    if ((tokenBits + 7) / 8 != streamSize) return false;
    const auto rest = static_cast<std::uint32_t>((8 - tokenBits % 8) % 8);
    // The rest of the last byte is in the buffer: a byte is loaded whole, and the stream's own
    // bytes are loaded before any padding.
    return rest == 0 || (r.buffer & ((std::uint64_t{1} << rest) - 1)) == 1;
}

} // namespace

ExplodeResult explodeStreamInMode(const std::uint8_t* stream, std::size_t streamSize,
                                  std::uint32_t unpackedSize, CompressionMode mode,
                                  std::uint8_t* out, StreamEnd end) {
    BitReader reader{stream, stream + streamSize};
    const ModeParameters& parameters = modeParameters(mode);
    const ModeDecodeTables& tables = ModeDecode[static_cast<std::size_t>(mode)];
    const ExplodeResult result = parameters.codedLiterals
                                     ? run<true>(reader, unpackedSize, parameters, tables, out)
                                     : run<false>(reader, unpackedSize, parameters, tables, out);
    if (result != ExplodeResult::Ok || end == StreamEnd::Ignored) return result;
    return endsExactly(reader, stream, streamSize) ? ExplodeResult::Ok : ExplodeResult::WrongEnd;
}

ExplodeResult explodeStream(const std::uint8_t* stream, std::size_t streamSize,
                            std::uint32_t unpackedSize, std::uint8_t flags, std::uint8_t* out,
                            StreamEnd end) {
    if (flags > 1) return ExplodeResult::BadFlags;
    return explodeStreamInMode(stream, streamSize, unpackedSize, chooseMode(flags, unpackedSize),
                               out, end);
}

} // namespace vorlak

#include "implode/code_block.h"

#include "implode/match_search.h"
#include "implode/token_writer.h"

#include <algorithm>

namespace vorlak {

namespace {

template <class Context> constexpr const ModeParameters& contextMode() {
    return modeParameters(Context::representative);
}

// When the look-ahead match is exactly one byte longer, is a literal now plus the longer match
// cheaper than the pending match? The 2-byte variant asks whether the pending match's distance
// and length codes take more than 5 bits; the 3-byte variant compares them with the literal
// code of the byte that would be written instead.
template <class Context>
bool literalThenLongerMatchPays(const Imploder& engine, std::uint8_t byte, const Match& pending) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t k = contextMode<Context>().rawDistanceBits;
    const std::uint32_t codeBits = engine.codes->distances.bitLength[(pending.distance - 1) >> k] +
                                   engine.codes->lengths.bitLength[pending.length - m];
    if constexpr (m == 2) {
        return codeBits > 5;
    } else {
        return LiteralCodes.bitLength[byte] < codeBits;
    }
}

} // namespace

template <class Context>
std::uint32_t codeBlock(Imploder& engine, std::uint32_t pos, std::uint32_t end,
                        std::uint32_t tailMargin) {
    constexpr ModeParameters mode = contextMode<Context>();
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t LookAheadBelow = 8; // matches this long are written at once
    const std::uint8_t* window = engine.window.data();
    BitWriter& bits = engine.bits;
    // No match runs past this position: the end of the loaded block, or of the data.
    const std::uint32_t limit = end + tailMargin;
    auto maxLenAt = [limit](std::uint32_t p) { return std::min(limit - p, MaxMatch); };

    while (pos <= end) {
        Match current = findMatch<Context>(engine, pos, m - 1, maxLenAt(pos));
        if (current.distance == 0) {
            writeLiteral(bits, mode.codedLiterals, window[pos]);
            flushIfFull(bits, engine.destination);
            ++pos;
            continue;
        }
        // One-position look-ahead: a short pending match gives way to a literal when the next
        // position has a match two or more bytes longer, or one byte longer and the cost test
        // says so. The new pending match is tested again, so literals can precede a match that
        // keeps growing.
        while (current.length < LookAheadBelow && pos + 1 < end) {
            const Match next =
                findMatch<Context>(engine, pos + 1, current.length, maxLenAt(pos + 1));
            if (next.length <= current.length) break;
            if (next.length == current.length + 1 &&
                !literalThenLongerMatchPays<Context>(engine, window[pos], current)) {
                break;
            }
            writeLiteral(bits, mode.codedLiterals, window[pos]);
            flushIfFull(bits, engine.destination);
            ++pos;
            current = next;
        }
        writeMatch(bits, *engine.codes, m, mode.rawDistanceBits, current.length, current.distance);
        flushIfFull(bits, engine.destination);
        pos += current.length;
    }
    return pos;
}

template std::uint32_t codeBlock<TwoByteContext>(Imploder&, std::uint32_t, std::uint32_t,
                                                 std::uint32_t);
template std::uint32_t codeBlock<ThreeByteContext>(Imploder&, std::uint32_t, std::uint32_t,
                                                   std::uint32_t);

} // namespace vorlak

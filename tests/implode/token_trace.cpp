/*
 * Decodes a packed stream back into literal and match tokens, and packs test data into such
 * streams. traceTokens pulls flag bits, raw fields and codes through one BitCursor, whose overrun
 * flag stops the loop and keeps the trace from counting as complete. implodeAll goes the other way
 * through implodeEntry, while TestEngine ties the engine's progress callback to a string that
 * tests can compare.
 */
#include "token_trace.h"

#include "format/code_set.h"
#include "implode/pack_entry.h"

namespace vorlak::test {

void PrintTo(const Token& token, std::ostream* os) {
    if (token.literal) {
        *os << "lit(0x" << std::hex << token.value << std::dec << ")";
    } else {
        *os << "match(" << token.value << ", " << token.distance << ")";
    }
}

namespace {

struct BitCursor {
    const std::vector<std::uint8_t>& stream;
    std::uint64_t position = 0;
    bool overrun = false;

    std::uint32_t bit() {
        // Once the data run out the position stays at the end, further bits read as 0 and overrun
        // stays set, so a caller can finish its token and check afterwards.
        if (position >= stream.size() * 8) {
            overrun = true;
            return 0;
        }
        // Bits are taken from the lowest of each byte upwards: position 10 is bit 2 of byte 1.
        const std::uint32_t b = (stream[position / 8] >> (position % 8)) & 1u;
        ++position;
        return b;
    }
    std::uint32_t field(std::uint32_t width) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < width; ++i) value |= bit() << i;
        return value;
    }
    // Reads code bits, first bit first, until they equal one symbol's code.
    template <std::size_t N> std::uint32_t code(const CodeSet<N>& set) {
        std::uint32_t reversed = 0;
        for (std::uint32_t length = 1; length <= MaxCodeLength; ++length) {
            reversed |= bit() << (length - 1);
            for (std::size_t s = 0; s < N; ++s) {
                // The length must match too, because a one-bit code 0 and a two-bit code 00 have
                // the same value.
                if (set.bitLength[s] == length && set.codeWord[s] == reversed) {
                    return static_cast<std::uint32_t>(s);
                }
            }
        }
        // Bits that fit no symbol end the trace just as missing data would.
        overrun = true;
        return 0;
    }
};

} // namespace

Trace traceTokens(const std::vector<std::uint8_t>& stream, CompressionMode mode,
                  std::uint32_t unpackedSize) {
    const ModeParameters& p = modeParameters(mode);
    const ModeCodeSets& codes = modeCodeSets(mode);
    Trace trace;
    BitCursor in{stream};
    std::uint64_t produced = 0;
    while (produced < unpackedSize && !in.overrun) {
        if (in.bit() == 1) {
            const std::uint32_t byte = p.codedLiterals ? in.code(LiteralCodes) : in.field(8);
            trace.tokens.push_back(lit(byte));
            ++produced;
        } else {
            const std::uint32_t low = in.field(p.rawDistanceBits);
            const std::uint32_t high = in.code(codes.distances);
            const std::uint32_t symbol = in.code(codes.lengths);
            std::uint32_t length = symbol + p.minMatch;
            if (symbol == ExtraLengthSymbol) length += in.field(ExtraLengthBits);
            // The distance is stored less one: with 4 raw bits, high 2 and low 3 give (32 | 3) + 1
            // = 36.
            trace.tokens.push_back(match(length, ((high << p.rawDistanceBits) | low) + 1));
            produced += length;
        }
    }
    trace.tokenBits = in.position;
    // The last match may run past unpackedSize, hence the test for equality.
    trace.complete = !in.overrun && produced == unpackedSize;
    return trace;
}

namespace {
// The percentage as the console line shows it: two backspaces and two digits.
void captureProgress(void* context, std::uint32_t percent) {
    const char text[] = {'\b', '\b', static_cast<char>('0' + percent / 10),
                         static_cast<char>('0' + percent % 10)};
    static_cast<std::string*>(context)->append(text, sizeof text);
}
} // namespace

TestEngine::TestEngine() {
    engine->progress = captureProgress;
    // The engine points into this object's string, so a TestEngine must not be moved while its
    // engine is in use.
    engine->progressContext = &progress;
}

std::vector<std::uint8_t> implodeAll(Imploder& engine, CompressionMode mode,
                                     const std::vector<std::uint8_t>& data) {
    // A literal takes at most 14 bits, so twice the data plus a little is always room enough.
    std::vector<std::uint8_t> stream(2 * data.size() + 16);
    const std::uint32_t n =
        implodeEntry(engine, mode, data.data(), static_cast<std::uint32_t>(data.size()),
                     stream.data(), static_cast<std::uint32_t>(stream.size()));
    stream.resize(n);
    return stream;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

} // namespace vorlak::test

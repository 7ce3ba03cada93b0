#include "implode/block_loop.h"

#include "implode/code_block.h"
#include "implode/match_index.h"
#include "implode/token_writer.h"

#include <algorithm>
#include <cstring>

namespace vorlak {

std::uint32_t fetchBlock(Imploder& engine) {
    const ModeParameters& mode = modeParameters(engine.mode);
    std::uint32_t fetched = 0;
    if (engine.bytesLeft > 0) {
        fetched = std::min(engine.bytesLeft, mode.blockSize);
        std::copy_n(engine.input, fetched, engine.window.data() + historySize(mode));
        engine.input += fetched;
        engine.bytesLeft -= fetched;
    }
    // 0 to 99: the total + 1 keeps a finished entry below 100.
    const std::uint32_t percent = (engine.total - engine.bytesLeft) * 100 / (engine.total + 1);
    if (engine.progress != nullptr) engine.progress(engine.progressContext, percent);
    return fetched;
}

namespace {

static_assert(MaxEntrySize * 100u / 100u == MaxEntrySize, "the percentage product fits 32 bits");

template <class Context> std::uint32_t runBlocks(Imploder& engine) {
    constexpr ModeParameters mode = modeParameters(Context::representative);
    constexpr std::uint32_t W = mode.windowSize;
    constexpr std::uint32_t B = mode.blockSize;
    constexpr std::uint32_t H = historySize(mode);
    constexpr std::uint32_t m = Context::minMatch;
    // In the 8K mode the second block's window would reach before the zeros indexed with the
    // first block, so it starts its index MaxMatch before the first block's data instead.
    constexpr bool windowExceedsBlock = W > B;
    std::uint8_t* window = engine.window.data();

    // A full block keeps MaxMatch bytes unsearched as lookahead; the last block searches up to
    // m bytes before the end of the data, and matches stay within the data.
    // end: the last position a token may start from; tailMargin: how far past it a match may
    // run.
    bool last = false;
    std::uint32_t end = 0;
    std::uint32_t tailMargin = 0;
    auto startBlock = [&](std::uint32_t fetched) {
        if (fetched == B) {
            end = H + B - MaxMatch;
            tailMargin = MaxMatch;
        } else {
            end = H + fetched - m;
            tailMargin = m;
            last = true;
        }
    };

    std::uint32_t fetched = fetchBlock(engine);
    startBlock(fetched);
    std::uint32_t pos = H;
    for (std::uint32_t block = 0;; ++block) {
        std::uint32_t lo = pos - W;
        if (block == 0) {
            lo = H - MaxMatch; // the zeros just before the data
        } else if (block == 1 && windowExceedsBlock) {
            lo = pos - B - MaxMatch;
        }
        buildMatchIndex<Context>(engine.index, window, lo, end);
        pos = codeBlock<Context>(engine, pos, end, tailMargin);
        if (last) break;
        std::memmove(window, window + B, H);
        pos -= B;
        fetched = fetchBlock(engine);
        startBlock(fetched);
    }

    // The last m - 1 bytes at most (all of the data when it is shorter than m).
    for (; pos < H + fetched; ++pos) {
        writeLiteral(engine.bits, mode.codedLiterals, window[pos]);
        flushIfFull(engine.bits, engine.destination);
    }
    closeStream(engine.bits);
    return engine.bits.w;
}

} // namespace

std::uint32_t processBlocks(Imploder& engine) {
    return engine.mode == CompressionMode::Mode8K ? runBlocks<ThreeByteContext>(engine)
                                                  : runBlocks<TwoByteContext>(engine);
}

void implodeData(Imploder& engine, CompressionMode mode) {
    engine.mode = mode;
    engine.codes = &modeCodeSets(mode);
    resetBitWriter(engine.bits);
    std::fill_n(engine.window.data(), historySize(modeParameters(mode)), std::uint8_t{0});
    const std::uint32_t w = processBlocks(engine);
    if (w > 0) deliverOutput(engine.bits, engine.destination, w);
}

} // namespace vorlak

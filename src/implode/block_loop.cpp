#include "implode/block_loop.h"

#include "format/assert.h"

#include "implode/code_block.h"
#include "implode/match_index.h"
#include "implode/token_writer.h"

#include <algorithm>
#include <cstring>

namespace vorlak {

std::uint32_t fetchBlock(Imploder& engine) {
    const ModeParameters& mode = modeParameters(engine.mode);
    const std::uint32_t fetched = std::min(engine.bytesLeft, mode.blockSize);
    engine.input += fetched;
    engine.bytesLeft -= fetched;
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
    constexpr std::uint32_t K = blocksPerBuild(mode);
    // In the 8K mode the second block's window would reach before the zeros indexed with the
    // first block, so its candidates start MaxMatch before the first block's data, at
    // lo1 = pos - MaxMatch where pos is the first position of the second block (build
    // coordinates: pos - B - MaxMatch). pos lies from end + 1 to end + MaxMatch of the first
    // block, so lo1 from H - 2 * MaxMatch + 1 to H - MaxMatch: the first build indexes these
    // zeros too. They are the first entries of the zeros' group, one per position, so the first
    // block's searches start past them, and the second block's at lo1.
    constexpr bool windowExceedsBlock = W > B;
    constexpr std::uint32_t dataZerosFrom = H - MaxMatch; // the zeros just before the data
    constexpr std::uint32_t firstLo = windowExceedsBlock ? H - 2 * MaxMatch + 1 : dataZerosFrom;
    static_assert(K >= 2, "the second block is in the first build");
    constexpr std::uint8_t zeros[3] = {};
    constexpr std::uint32_t zeroKey = Context::key(zeros);
    std::uint8_t* window = engine.window.data();

    // The window holds the history, then up to K blocks, all indexed by one build. Block j of a
    // build starts at H + j * B. A full block keeps MaxMatch bytes unsearched as lookahead (the
    // next block searches them); the last block searches up to m bytes before the end of the
    // data, and matches stay within the data.
    std::uint32_t pos = H;
    for (std::uint32_t block = 0;;) {
        const std::uint32_t loaded = std::min(engine.bytesLeft, K * B);
        std::copy_n(engine.input, loaded, window + H);
        // The data ends in this build when it does not fill every block: the block it ends in
        // (perhaps with no byte at all) is the last.
        const bool endsHere = loaded < K * B;
        const std::uint32_t count = endsHere ? loaded / B + 1 : K;

        // end: the last position a token may start from in the build's last block.
        const std::uint32_t buildEnd = endsHere ? H + loaded - m : H + loaded - MaxMatch;
        const bool first = block == 0;
        buildMatchIndex<Context>(engine.index, window, first ? firstLo : pos - W, buildEnd);
        std::uint16_t& zeroGroup = engine.index.groupStart[zeroKey];
        const std::uint32_t zerosFirst = zeroGroup;
        if (first) zeroGroup = static_cast<std::uint16_t>(zerosFirst + dataZerosFrom - firstLo);

        for (std::uint32_t j = 0; j < count; ++j, ++block) {
            if (windowExceedsBlock && block == 1) {
                // No entry of the zeros' group has been retired yet: they all lie past H - W + B.
                const std::uint32_t lo1 = pos - B - MaxMatch;
                VORLAK_ASSERT(lo1 >= firstLo && lo1 <= dataZerosFrom);
                VORLAK_ASSERT(zeroGroup == zerosFirst + dataZerosFrom - firstLo);
                zeroGroup = static_cast<std::uint16_t>(zerosFirst + lo1 - firstLo);
            }
            const std::uint32_t fetched = fetchBlock(engine);
            // tailMargin: how far past end a match may run.
            const bool full = fetched == B;
            const std::uint32_t end = full ? H + j * B + B - MaxMatch : buildEnd;
            const std::uint32_t tailMargin = full ? MaxMatch : m;
            pos = codeBlock<Context>(engine, pos, end, tailMargin);
        }
        if (endsHere) {
            // The last m - 1 bytes at most (all of the data when it is shorter than m).
            for (; pos < H + loaded; ++pos) {
                writeLiteral(engine.bits, mode.codedLiterals, window[pos]);
                flushIfFull(engine.bits, engine.destination);
            }
            break;
        }
        std::memmove(window, window + K * B, H);
        pos -= K * B;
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

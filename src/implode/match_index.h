// The match index: the window positions of one build grouped by a context key, each group in
// ascending position order, built by a counting sort. One build serves several blocks: the window
// buffer holds the history and then as many blocks as fit in BuildSpan bytes (block_loop.cpp).
//
// The key of a position is a function of its first two or three bytes, in 16 bits. The 2-byte key
// is the pair itself, a + b*256 (the pair as a little-endian word, one load where the processor is
// one): a group holds one byte string, so no data can crowd one with strings that do not match. The
// 3-byte key, (a*0x9E37 + b*256 + c) mod 65536, takes each pair (b, c) to another key for a given
// a, so every key has exactly 256 of the 2^24 triples, the fewest any 16-bit key can give; the
// search passes over the others by their tags. One fact the search relies on follows from both:
// with the same key, equal first byte(s) imply an equal last byte of the context (2-byte: a settles
// b, and b settles a; 3-byte: a and b settle c).
//
// In the 3-byte context the triples of one key differ in their first bytes. A search that finds
// its group starting with another first byte has the group ordered by first byte, then position
// (once per build), so that each triple's entries are one ascending run of it, and walks only the
// run of its own triple (match_search.h): no data can crowd a search with triples that do not
// match. Where a group holds one triple, as in nearly all real data, it is never reordered.
//
// A table over 65536 keys costs more to clear and sum than a small build has positions, so a
// build passes over stretches of keys that no position has, and clears only the stretches the
// build before it wrote.
#pragma once

#include "format/stream_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vorlak {

// The two index variants and the search parameters that go with them.
struct TwoByteContext {
    static constexpr CompressionMode representative = CompressionMode::Mode4KA; // and Mode4KB
    static constexpr std::uint32_t minMatch = 2;
    static constexpr std::uint32_t keyCount = 65536;
    static constexpr std::uint32_t SecondFactor = 256;
    static constexpr std::uint32_t key(const std::uint8_t* p) {
        if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
            // The same in one load: compilers do not always merge the two.
            std::uint16_t pair;
            std::memcpy(&pair, p, sizeof pair);
            return pair;
        }
        return (p[0] + p[1] * SecondFactor) & (keyCount - 1);
    }
};

struct ThreeByteContext {
    static constexpr CompressionMode representative = CompressionMode::Mode8K;
    static constexpr std::uint32_t minMatch = 3;
    static constexpr std::uint32_t keyCount = 65536;
    static constexpr std::uint32_t FirstFactor = 0x9E37;
    static constexpr std::uint32_t SecondFactor = 256;
    static constexpr std::uint32_t key(const std::uint8_t* p) {
        return (p[0] * FirstFactor + p[1] * SecondFactor + p[2]) & (keyCount - 1);
    }
};

// The keys are taken modulo a power of two no smaller than a byte's range, so the first bytes
// settle the last; the 16-bit lanes of the vector build wrap modulo 2^16, which the modulus
// divides.
template <class Context> constexpr bool keyFitsLanes() {
    return Context::keyCount >= 256 && 65536 % Context::keyCount == 0;
}
static_assert(keyFitsLanes<TwoByteContext>() && keyFitsLanes<ThreeByteContext>());

static_assert(modeParameters(CompressionMode::Mode4KB).minMatch == TwoByteContext::minMatch);

// The packer's window buffer: the history, then the blocks one index build serves. 4416 + 4 *
// 10240 bytes: four blocks of the 4K modes, six of the 8K mode (8512 + 6 * 6144). The larger the
// span, the fewer times the history is indexed again; the tables of a build take 12 bytes a
// position.
inline constexpr std::uint32_t BuildSpan = 45376;

constexpr std::uint32_t blocksPerBuild(const ModeParameters& p) {
    return (BuildSpan - historySize(p)) / p.blockSize;
}
static_assert(blocksPerBuild(modeParameters(CompressionMode::Mode8K)) == 6);
static_assert(blocksPerBuild(modeParameters(CompressionMode::Mode4KA)) == 4);

// The end of a build, and so the number of positions it indexes, is largest where the data ends
// one byte short of filling its blocks: end = H + K * B - 1 - m (block_loop.cpp). The first build
// starts at H - 2 * MaxMatch + 1 or later; every later one starts at pos - W, where
// pos >= H - MaxMatch + 1 after the window moves, so at position 1 or later.
constexpr std::uint32_t largestBuildEnd(const ModeParameters& p) {
    return historySize(p) + blocksPerBuild(p) * p.blockSize - 1 - p.minMatch;
}
constexpr std::uint32_t mostIndexedPositions() {
    std::uint32_t most = 0;
    for (const ModeParameters& p : ModeTable) most = std::max(most, largestBuildEnd(p) + 1);
    return most;
}
// Above every position a build indexes and every count of its positions: 45374 (4K modes).
inline constexpr std::uint32_t MaxIndexedPositions = mostIndexedPositions();
static_assert(MaxIndexedPositions == 45374 && MaxIndexedPositions <= BuildSpan);
// The tables have room for a round of eight tags read past the last entry (tag_scan.h), and
// every index into them and every count fits 16 bits.
inline constexpr std::uint32_t IndexTableSize = MaxIndexedPositions + 8;
static_assert(IndexTableSize <= 0xFFFF);

// The key table in stretches of 64 keys: the ones a build's running sums wrote.
inline constexpr std::uint32_t KeyTableSize = 65536;
inline constexpr std::uint32_t KeyStretch = 64;
inline constexpr std::uint32_t KeyStretches = KeyTableSize / KeyStretch;
static_assert(TwoByteContext::keyCount == KeyTableSize &&
              ThreeByteContext::keyCount == KeyTableSize);
struct WrittenStretches {
    std::array<std::uint16_t, KeyStretches> stretch{};
    std::uint32_t count = 0;
};

using Tag = std::uint64_t;
inline constexpr std::uint32_t TagBytes = sizeof(Tag);

// For the search's period walk (period_walk.h): for each period from 2 to MaxPeriodBreaks, one bit
// per window position j, set where w[j] differs from w[j - period]. Each is computed the first time
// a search of the build asks for it.
inline constexpr std::uint32_t MaxPeriodBreaks = 8;
struct PeriodBreaks {
    static constexpr std::uint32_t Words = BuildSpan / 64 + 1;
    std::array<std::array<std::uint64_t, Words>, MaxPeriodBreaks - 1> bits{};
    std::uint32_t ready = 0; // bit p: the bits of period p hold for the build
};

struct MatchIndex {
    // For key k: the index in `positions` of the first entry of group k that the search has
    // not retired. Only the keys of the build's positions hold one; the others are zero.
    std::array<std::uint16_t, KeyTableSize> groupStart{};
    // The stretches of groupStart that hold values; all others are zero.
    WrittenStretches written;
    // Window positions, grouped by key, ascending within a group.
    std::array<std::uint16_t, IndexTableSize> positions{};
    // Beside each entry, the first TagBytes window bytes at its position (as a native word), so
    // the search can test candidates' leading bytes reading in sequence.
    std::array<Tag, IndexTableSize> tags{};
    // For each indexed position, its index in `positions`: where the walk for it ends.
    std::array<std::uint16_t, IndexTableSize> slot{};
    // The number of entries.
    std::uint32_t count = 0;
    // Per key, whether its group has been ordered by first byte in this build (3-byte context).
    std::array<std::uint64_t, KeyTableSize / 64> ordered{};
    // The last position the build indexed.
    std::uint32_t end = 0;
    PeriodBreaks breaks;
};

// The tag of a window position: its first TagBytes bytes.
inline Tag windowTag(const std::uint8_t* p) {
    Tag tag;
    std::memcpy(&tag, p, sizeof tag);
    return tag;
}

// Orders the entries of key's group from its start on by first byte, then position, unless done in
// this build (3-byte context).
void orderGroupByFirstByte(MatchIndex& index, const std::uint8_t* window, std::uint32_t key);

// The entries from i to stop - 1 of a group hold positions ordered by first byte (a 3-byte group
// once ordered) or of one first byte (2-byte); the first of them whose first byte is `first`.
template <class Context>
inline std::uint32_t runOfFirstByte(const MatchIndex& index, const std::uint8_t* window,
                                    std::uint32_t i, std::uint32_t stop, std::uint8_t first) {
    if (Context::minMatch == 2 || i >= stop || window[index.positions[i]] == first) return i;
    const std::uint16_t* at =
        std::partition_point(index.positions.data() + i, index.positions.data() + stop,
                             [&](std::uint16_t q) { return window[q] < first; });
    return static_cast<std::uint32_t>(at - index.positions.data());
}

// Indexes the window positions lo to end, both included. The key of end reads minMatch - 1 bytes
// after it, which must lie within the loaded data; the tags read up to TagBytes - 1 bytes after it
// (bytes the search masks off where they lie beyond the data).
template <class Context>
void buildMatchIndex(MatchIndex& index, const std::uint8_t* window, std::uint32_t lo,
                     std::uint32_t end);

} // namespace vorlak

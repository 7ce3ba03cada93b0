// Constants of the packed stream, shared by the packer (implode) and the reader (explode).
// Every size the two directions agree on is named here, built from its parts and checked at
// compile time, so neither side carries a number of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vorlak {

// The largest amount of data one entry holds (255 sectors of 256 bytes).
inline constexpr std::uint32_t MaxEntrySize = 65280;

// The longest match the packer writes; also the unsearched lookahead at the end of a full
// block and the stretch of zeros indexed before the data.
inline constexpr std::uint32_t MaxMatch = 320;

// Distance and length code sets have 64 symbols; the literal set has one per byte value.
inline constexpr std::uint32_t SymbolCount = 64;
inline constexpr std::uint32_t LiteralCount = 256;
inline constexpr std::uint32_t MaxCodeLength = 16;

// Length symbol 63 is followed by an 8-bit extra length.
inline constexpr std::uint32_t ExtraLengthSymbol = SymbolCount - 1;
inline constexpr std::uint32_t ExtraLengthBits = 8;

// With the literal flag set, entries of this size or more use the 8K window.
inline constexpr std::uint32_t Mode8KThreshold = 5632;

enum class CompressionMode : std::uint8_t { Mode4KA, Mode4KB, Mode8K };

// Packed bit-length lists: each byte is one run, (high nibble + 1) symbols of bit length
// (low nibble + 1), filling the symbols from 0 upward.
inline constexpr std::array<std::uint8_t, 7> Distance4KA = {0x01, 0x13, 0x34, 0xE5,
                                                            0xF6, 0x96, 0xF7};
inline constexpr std::array<std::uint8_t, 7> Distance4KB = {0x12, 0x13, 0x44, 0xC5,
                                                            0xF6, 0x96, 0xF7};
inline constexpr std::array<std::uint8_t, 7> Distance8K = {0x12, 0x23, 0x14, 0xE5,
                                                           0xF6, 0x96, 0xF7};
inline constexpr std::array<std::uint8_t, 16> Length4KA = {
    0x00, 0x12, 0x03, 0x24, 0x15, 0x36, 0x27, 0x38, 0x39, 0x6A, 0x7B, 0x4C, 0x9D, 0x6E, 0x1F, 0x09};
inline constexpr std::array<std::uint8_t, 14> Length4KB = {
    0x02, 0x01, 0x12, 0x23, 0x14, 0x15, 0x36, 0x37, 0x68, 0x89, 0x9A, 0xDB, 0x3C, 0x05};
inline constexpr std::array<std::uint8_t, 13> Length8K = {0x01, 0x22, 0x23, 0x14, 0x15, 0x36, 0x37,
                                                          0x68, 0x89, 0x9A, 0xDB, 0x3C, 0x05};

// Bit lengths of the literal code set, one per byte value (4 to 13 bits).
// clang-format off
inline constexpr std::array<std::uint8_t, LiteralCount> LiteralLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12,  8,  7, 12, 12,  7, 12, 12, // 0x
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, // 1x
     4, 10,  8, 12, 10, 12, 10,  8,  7,  7,  8,  9,  7,  6,  7,  8, // 2x
     7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8, 12, 11,  7,  9, 11, // 3x
    12,  6,  7,  6,  6,  5,  7,  8,  8,  6, 11,  9,  6,  7,  6,  6, // 4x
     7, 11,  6,  6,  6,  7,  9,  8,  9,  9, 11,  8, 11,  9, 12,  8, // 5x
    12,  5,  6,  6,  6,  5,  6,  6,  6,  5, 11,  7,  5,  6,  5,  5, // 6x
     6, 10,  5,  5,  5,  5,  8,  7,  8,  8, 10, 11, 11, 12, 12, 12, // 7x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 8x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 9x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // Ax
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Bx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Cx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Dx
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, // Ex
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // Fx
};
// clang-format on

// The parameters of one way of packing.
struct ModeParameters {
    std::uint32_t windowSize;      // W: the farthest a match may reach back
    std::uint32_t blockSize;       // B: input bytes fetched per block
    std::uint32_t minMatch;        // m: the shortest match; 2 or 3 bytes of index context
    std::uint32_t rawDistanceBits; // k: low distance bits written raw
    bool codedLiterals;            // literals as codes of the literal set, or as 8 raw bits
    std::span<const std::uint8_t> distanceList;
    std::span<const std::uint8_t> lengthList;
};

inline constexpr std::array<ModeParameters, 3> ModeTable = {{
    {4096, 10240, 2, 6, false, Distance4KA, Length4KA},
    {4096, 10240, 2, 6, false, Distance4KB, Length4KB},
    {8192, 6144, 3, 7, true, Distance8K, Length8K},
}};

constexpr const ModeParameters& modeParameters(CompressionMode mode) {
    return ModeTable[static_cast<std::size_t>(mode)];
}

// The history kept in front of the current block: a whole window plus the longest match.
constexpr std::uint32_t historySize(const ModeParameters& p) {
    return p.windowSize + MaxMatch;
}

// The window buffer: history, then the block being packed.
inline constexpr std::uint32_t WindowBufferSize = 14656;

constexpr bool windowBufferFitsEveryMode() {
    for (const ModeParameters& p : ModeTable) {
        if (historySize(p) + p.blockSize != WindowBufferSize) return false;
        // The coded distance symbol covers the rest of the window: D < 64 * 2^k = W.
        if ((SymbolCount << p.rawDistanceBits) != p.windowSize) return false;
    }
    return true;
}
static_assert(windowBufferFitsEveryMode());
static_assert(historySize(ModeTable[0]) == 4416 && historySize(ModeTable[2]) == 8512);

// The longest match the format can express, for minimum match m: 63 + m + 255.
constexpr std::uint32_t longestExpressibleMatch(std::uint32_t m) {
    return ExtraLengthSymbol + m + ((1u << ExtraLengthBits) - 1);
}
static_assert(longestExpressibleMatch(2) >= MaxMatch);

// The mode of an entry follows from its flags byte (0 or 1) and its unpacked size; the packer
// chooses it this way and a reader derives it the same way.
constexpr CompressionMode chooseMode(std::uint8_t flags, std::uint32_t unpackedSize) {
    if (flags == 0) return CompressionMode::Mode4KA;
    return unpackedSize < Mode8KThreshold ? CompressionMode::Mode4KB : CompressionMode::Mode8K;
}

} // namespace vorlak

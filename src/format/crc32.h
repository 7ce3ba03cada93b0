// CRC-32 over the reflected polynomial 0xEDB88320, as kept in entry headers: the running value
// starts at 0xFFFFFFFF and is stored without the final complement.
#pragma once

#include "format/byte_order.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORLAK_CRC32_FOLDING 1
#else
#define VORLAK_CRC32_FOLDING 0
#endif

namespace vorlak {

inline constexpr std::uint32_t Crc32Start = 0xFFFFFFFF;

// Below this many bytes the slices cost less than setting up a fold.
inline constexpr std::size_t Crc32FoldFrom = 64;

inline constexpr std::array<std::uint32_t, 256> Crc32Table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int step = 0; step < 8; ++step) {
            value = (value >> 1) ^ ((value & 1u) ? 0xEDB88320u : 0u);
        }
        table[i] = value;
    }
    return table;
}();

// Slice k carries a byte through k further zero bytes, so eight bytes are folded in at once.
inline constexpr std::array<std::array<std::uint32_t, 256>, 8> Crc32Slices = [] {
    std::array<std::array<std::uint32_t, 256>, 8> slices{};
    slices[0] = Crc32Table;
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = slices[k - 1][i];
            slices[k][i] = Crc32Table[previous & 0xFF] ^ (previous >> 8);
        }
    }
    return slices;
}();

// Carries a running value over n more bytes, eight at a time by the slices: the portable way.
constexpr std::uint32_t crc32UpdatePortable(std::uint32_t running, const std::uint8_t* data,
                                            std::size_t n) {
    const auto& t = Crc32Slices;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint32_t low = running ^ readLe32(data + i);
        const std::uint32_t high = readLe32(data + i + 4);
        running = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
                  t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
                  t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; i < n; ++i) running = Crc32Table[(running ^ data[i]) & 0xFF] ^ (running >> 8);
    return running;
}

#if VORLAK_CRC32_FOLDING
// Where the processor multiplies without carries (x86 PCLMULQDQ), whole 16-byte blocks are folded:
// the CRC is the remainder of the data's polynomial modulo the generator, and multiplying a
// 128-bit block by x^k mod P(x) moves it k bits on, so four running blocks advance 512 bits a
// round by two multiplies each, are then folded into one, and the last 128 bits are reduced to 32
// by one more fold and a Barrett reduction. The constants are x^k mod P(x) for the reflected
// generator, bit-reversed, for the distances 4 * 128 + 32 and + 96 (fold by four), 128 + 32 and
// + 96 (fold by one) and 64 (to 64 bits), then P(x) itself and floor(x^64 / P(x)).
struct Crc32FoldConstants {
    static constexpr long long FourLow = 0x154442bd4, FourHigh = 0x1c6e41596;
    static constexpr long long OneLow = 0x1751997d0, OneHigh = 0x0ccaa009e;
    static constexpr long long ToSixtyFour = 0x163cd6124;
    static constexpr long long Generator = 0x1db710641, Quotient = 0x1f7011641;
};

// Whether this processor has the carry-less multiply.
inline bool crc32FoldingAvailable() {
    static const bool available = __builtin_cpu_supports("pclmul") != 0;
    return available;
}

// A block folded on by the distance of `constants` and added to the block that lies there.
[[gnu::target("pclmul,sse2")]] inline __m128i crc32FoldBlock(__m128i block, __m128i constants,
                                                             __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                                       _mm_clmulepi64_si128(block, constants, 0x11)),
                         next);
}

// The running value over n bytes, n >= 64 and a multiple of 16, by folding.
[[gnu::target("pclmul,sse2")]] inline std::uint32_t
crc32Fold(std::uint32_t running, const std::uint8_t* data, std::size_t n) {
    using K = Crc32FoldConstants;
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i x[4] = {_mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(running))),
                    load(data + 16), load(data + 32), load(data + 48)};
    std::size_t i = 64;
    const __m128i four = _mm_set_epi64x(K::FourHigh, K::FourLow);
    for (; i + 64 <= n; i += 64) {
        for (int k = 0; k < 4; ++k) x[k] = crc32FoldBlock(x[k], four, load(data + i + 16 * k));
    }
    const __m128i one = _mm_set_epi64x(K::OneHigh, K::OneLow);
    __m128i r =
        crc32FoldBlock(crc32FoldBlock(crc32FoldBlock(x[0], one, x[1]), one, x[2]), one, x[3]);
    for (; i < n; i += 16) r = crc32FoldBlock(r, one, load(data + i));

    // 128 bits to 64, then Barrett's reduction to the 32-bit remainder.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(r, one, 0x10));
    r = _mm_xor_si128(
        _mm_srli_si128(r, 4),
        _mm_clmulepi64_si128(_mm_and_si128(r, low32), _mm_set_epi64x(0, K::ToSixtyFour), 0x00));
    const __m128i barrett = _mm_set_epi64x(K::Quotient, K::Generator);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(r, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(r, t), 4)));
}
#endif

// Carries a running value over n more bytes: folded where the processor can, the tail (and all
// of short data) by the slices.
constexpr std::uint32_t crc32Update(std::uint32_t running, const std::uint8_t* data,
                                    std::size_t n) {
#if VORLAK_CRC32_FOLDING
    if (!std::is_constant_evaluated() && n >= Crc32FoldFrom && crc32FoldingAvailable()) {
        const std::size_t folded = n & ~std::size_t{15};
        running = crc32Fold(running, data, folded);
        return crc32UpdatePortable(running, data + folded, n - folded);
    }
#endif
    return crc32UpdatePortable(running, data, n);
}

// The value stored in an entry header for n bytes of data.
constexpr std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    return crc32Update(Crc32Start, data, n);
}

} // namespace vorlak

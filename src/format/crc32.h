// CRC-32 over the reflected polynomial 0xEDB88320, as kept in entry headers: the running value
// starts at 0xFFFFFFFF and is stored without the final complement.
#pragma once

#include "format/byte_order.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

inline constexpr std::uint32_t Crc32Start = 0xFFFFFFFF;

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

// Carries a running value over n more bytes.
constexpr std::uint32_t crc32Update(std::uint32_t running, const std::uint8_t* data,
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

// The value stored in an entry header for n bytes of data.
constexpr std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    return crc32Update(Crc32Start, data, n);
}

} // namespace vorlak

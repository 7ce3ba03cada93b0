// CRC-32 over the reflected polynomial 0xEDB88320, as kept in entry headers: the running value
// starts at 0xFFFFFFFF and is stored without the final complement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

inline constexpr std::uint32_t Crc32Start = 0xFFFFFFFF;

inline constexpr std::array<std::uint32_t, 256> Crc32Table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int step = 0; step < 8; ++step)
            value = (value >> 1) ^ ((value & 1u) ? 0xEDB88320u : 0u);
        table[i] = value;
    }
    return table;
}();

// Carries a running value over n more bytes.
constexpr std::uint32_t crc32Update(std::uint32_t running, const std::uint8_t* data,
                                    std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        running = Crc32Table[(running ^ data[i]) & 0xFF] ^ (running >> 8);
    return running;
}

// The value stored in an entry header for n bytes of data.
constexpr std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    return crc32Update(Crc32Start, data, n);
}

} // namespace vorlak

/*
 * Builds reproducible test data by appending random pieces until n is reached, then cutting the
 * overshoot. The raw mt19937 output is fixed by the standard, so a seed gives the same bytes
 * everywhere.
 */
#include "test_data.h"

#include <random>

namespace vorlak::test {

std::string textBytes(std::size_t n, std::uint32_t seed) {
    static const char* const Words[] = {"the",    "spectrum", "disk",   "tape",  "loader", "screen",
                                        "border", "basic",    "sector", "track", "and",    "of"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < n) {
        text += Words[random() % (sizeof Words / sizeof Words[0])];
        text += random() % 9 == 0 ? '\n' : ' ';
    }
    text.resize(n);
    return text;
}

std::string highBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < n) {
        // Runs are 4 to 27 bytes long; a base of at most 0xAF plus 7 stays within 0xB6.
        const std::size_t run = 4 + random() % 24;
        const char base = static_cast<char>(0x80 + random() % 0x30);
        for (std::size_t i = 0; i < run; ++i) bytes += static_cast<char>(base + i % 8);
    }
    bytes.resize(n);
    return bytes;
}

} // namespace vorlak::test

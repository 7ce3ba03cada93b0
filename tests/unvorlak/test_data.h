// Seeded test data of known character: text the packer codes in 8K or 4KB mode, high bytes it
// codes in 4KA mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlak::test {

// Lower-case words and blanks: cheap literals (flags 1).
std::string textBytes(std::size_t n, std::uint32_t seed);

// Repeating runs of bytes 0x80 to 0xBF: dear literals (flags 0) that still pack well.
std::string highBytes(std::size_t n, std::uint32_t seed);

} // namespace vorlak::test

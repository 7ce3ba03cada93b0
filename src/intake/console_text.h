// Text from files and paths made safe for the terminal before it is printed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlak {

// A name or type byte as the entry line shows it: bytes below 32 and from 128 up become '?'.
[[nodiscard]] constexpr char printableNameByte(std::uint8_t byte) {
    return byte < 32 || byte >= 128 ? '?' : static_cast<char>(byte);
}

// Prints message, then path and pathTail with every byte below 32 and DEL shown as '?', then
// the line end. Bytes from 128 up pass through, so UTF-8 names read right.
void printPathWarning(const char* message, std::string_view path, std::string_view pathTail = {});

} // namespace vorlak

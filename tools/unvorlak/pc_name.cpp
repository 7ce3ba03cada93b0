/*
 * Makes printable names in fixed, zero-terminated arrays from raw TR-DOS bytes. numberedName and
 * rawFileName count back from the end of the name, so they need one that ends in ".$" and a type
 * character, as hobetaFileName makes it.
 */
#include "pc_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorlak {

namespace {

char safeByte(std::uint8_t byte) {
    // This also catches byte 0, which strchr would otherwise find as the terminator of its list.
    if (byte < 0x21 || byte > 0x7E) return '_';
    if (std::strchr("/\\:*?\"<>|", byte) != nullptr) return '_';
    return static_cast<char>(byte);
}

// ".$T" ends every Hobeta name.
constexpr std::size_t ExtensionSize = 3;

} // namespace

PcName hobetaFileName(const EntryFields& fields) {
    PcName name{};
    std::size_t n = 0;
    const bool blank = std::all_of(fields.name.begin(), fields.name.end(),
                                   [](std::uint8_t byte) { return byte == ' '; });
    if (blank || fields.name[0] == '.') name[n++] = '_';
    n += writeHobetaFileName(fields, safeByte, name.data() + n);
    name[n] = '\0';
    return name;
}

// For "ELITE.$C" the length is 8 and the stem 5, so "~2" goes between "ELITE" and ".$C".
PcName numberedName(const PcName& name, std::uint32_t number) {
    const std::size_t length = std::strlen(name.data());
    const std::size_t stem = length - ExtensionSize;
    PcName numbered{};
    std::snprintf(numbered.data(), numbered.size(), "%.*s~%u%s", static_cast<int>(stem),
                  name.data(), number, name.data() + stem);
    return numbered;
}

PcName rawFileName(const PcName& hobetaName) {
    PcName raw{};
    const std::size_t length = std::strlen(hobetaName.data());
    // Drop the '$' just before the type letter.
    std::memcpy(raw.data(), hobetaName.data(), length - 2);
    // With "ELITE.$C", six bytes are copied, 'C' lands at index 6 and the terminator at 7.
    raw[length - 2] = hobetaName[length - 1];
    raw[length - 1] = '\0';
    return raw;
}

char shownByte(std::uint8_t byte) {
    return byte < 32 || byte >= 127 ? '?' : static_cast<char>(byte);
}

std::array<char, HobetaNameSize + 1> shownName(const EntryFields& fields) {
    std::array<char, HobetaNameSize + 1> shown{};
    // Trailing spaces stay, and the ninth byte remains the terminator.
    for (std::size_t i = 0; i < HobetaNameSize; ++i) shown[i] = shownByte(fields.name[i]);
    return shown;
}

} // namespace vorlak

// A Spectrum screen as a picture: the 6144 bitmap bytes (three thirds of eight character rows,
// each row's eight pixel lines 256 bytes apart) and the 768 attribute bytes, turned into one
// colour index per pixel, row by row from the top left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlak {

constexpr std::size_t ScreenWidth = 256;
constexpr std::size_t ScreenHeight = 192;
constexpr std::size_t ScreenBitmapSize = ScreenWidth / 8 * ScreenHeight;
constexpr std::size_t ScreenAttributeSize = (ScreenWidth / 8) * (ScreenHeight / 8);
constexpr std::size_t ScreenSize = ScreenBitmapSize + ScreenAttributeSize;
static_assert(ScreenBitmapSize == 6144 && ScreenSize == 6912);

// The attribute a bitmap without attributes is shown with: black INK on white PAPER, as the
// Spectrum starts.
constexpr std::uint8_t DefaultAttribute = 0x38;

// Colour indexes 0-15: the Spectrum's colour number (bit 0 blue, bit 1 red, bit 2 green), plus
// 8 when BRIGHT.
constexpr std::size_t PaletteSize = 16;
using Palette = std::array<std::uint8_t, PaletteSize * 3>; // red, green, blue of each index
[[nodiscard]] const Palette& spectrumPalette();

struct ScreenPicture {
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels{};
};

// Draws screen (ScreenSize bytes, or ScreenBitmapSize for a bitmap alone) into picture. FLASH is
// shown in its first phase: INK and PAPER as they are.
void drawScreen(std::span<const std::uint8_t> screen, ScreenPicture& picture);

} // namespace vorlak

/*
 * Turns Spectrum screen memory into one palette index per pixel. drawScreen finds each bitmap byte
 * through lineOffset and chooses between the ink and paper of its 8 by 8 cell. The indices it
 * writes, 0 to 15, are positions in the table spectrumPalette returns, so both must keep the same
 * numbering.
 */
#include "show/screen_picture.h"

#include "format/assert.h"

namespace vorlak {

namespace {

constexpr std::uint8_t NormalLevel = 0xD7;
constexpr std::uint8_t BrightLevel = 0xFF;

constexpr Palette makePalette() {
    Palette palette{};
    for (std::size_t index = 0; index < PaletteSize; ++index) {
        const std::uint8_t level = index >= 8 ? BrightLevel : NormalLevel;
        // Index 14 is bright with colour 6 (bits 1 and 2): red and green at 0xFF, no blue, hence
        // yellow. Indices 0 and 8 are both black.
        const std::size_t colour = index & 7;
        palette[index * 3 + 0] = (colour & 2) != 0 ? level : 0; // red
        palette[index * 3 + 1] = (colour & 4) != 0 ? level : 0; // green
        palette[index * 3 + 2] = (colour & 1) != 0 ? level : 0; // blue
    }
    return palette;
}

constexpr Palette ThePalette = makePalette();

// The bitmap address of pixel line y: the third in bits 11-12, the line inside its character
// row in bits 8-10, the character row inside its third in bits 5-7.
constexpr std::size_t lineOffset(std::size_t y) {
    return ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2);
}

} // namespace

const Palette& spectrumPalette() {
    return ThePalette;
}

void drawScreen(std::span<const std::uint8_t> screen, ScreenPicture& picture) {
    VORLAK_ASSERT(screen.size() >= ScreenBitmapSize);
    // An incomplete attribute area is ignored as a whole.
    const bool attributes = screen.size() >= ScreenSize;
    for (std::size_t y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* row = picture.pixels.data() + y * ScreenWidth;
        for (std::size_t column = 0; column < ScreenWidth / 8; ++column) {
            const std::uint8_t bits = screen[lineOffset(y) + column];
            const std::uint8_t attribute =
                attributes ? screen[ScreenBitmapSize + (y / 8) * (ScreenWidth / 8) + column]
                           : DefaultAttribute;
            // One bit brightens both colours: 0x46 gives ink 14 and paper 8.
            const std::uint8_t bright = (attribute & 0x40) != 0 ? 8 : 0;
            const auto ink = static_cast<std::uint8_t>((attribute & 7) | bright);
            const auto paper = static_cast<std::uint8_t>(((attribute >> 3) & 7) | bright);
            for (std::size_t bit = 0; bit < 8; ++bit) {
                // The highest bit is the leftmost pixel.
                row[column * 8 + bit] = (bits & (0x80 >> bit)) != 0 ? ink : paper;
            }
        }
    }
}

} // namespace vorlak

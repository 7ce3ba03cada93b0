// Screens as PNG pictures: decoded again by libpng and compared, pixel by pixel, with where the
// Spectrum's display takes each pixel and its colours from.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "show/screen_png.h"

namespace vorlak::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The colours as the display shows them, written out: black, blue, red, magenta, green, cyan,
// yellow, white; BRIGHT raises 0xD7 to 0xFF (black stays black).
constexpr std::array<Rgb, 16> Colours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xD7},
    {0xD7, 0x00, 0x00},
    {0xD7, 0x00, 0xD7},
    {0x00, 0xD7, 0x00},
    {0x00, 0xD7, 0xD7},
    {0xD7, 0xD7, 0x00},
    {0xD7, 0xD7, 0xD7},
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF},
}};

// Pixel (x, y) of a screen: the screen is three thirds of 64 lines, each third eight character
// rows, and the bitmap holds a third's first pixel line of all eight rows, then its second line
// of all of them, and so on. The attribute of the 8 x 8 cell follows the bitmap, row by row.
Rgb expectedPixel(const Bytes& screen, unsigned x, unsigned y) {
    const unsigned third = y / 64;
    const unsigned row = (y % 64) / 8;
    const unsigned line = y % 8;
    const std::uint8_t bits = screen[third * 2048 + line * 256 + row * 32 + x / 8];
    const bool ink = ((bits >> (7 - x % 8)) & 1) != 0;
    const std::uint8_t attribute =
        screen.size() == 6912 ? screen[6144 + (y / 8) * 32 + x / 8] : 0x38;
    const unsigned bright = (attribute & 0x40) != 0 ? 8 : 0;
    return Colours[(ink ? attribute & 7 : (attribute >> 3) & 7) + bright];
}

// The PNG decoded by libpng into 8-bit RGB, 256 x 192.
std::vector<Rgb> decodePng(const ScreenPng& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&image, png.bytes.data(), png.size), 0)
        << image.message;
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 192u);
    image.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(256 * 192);
    EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0)
        << image.message;
    png_image_free(&image);
    return pixels;
}

void expectPicture(const Bytes& screen) {
    ShowBuffers buffers;
    drawScreen(screen, buffers.picture);
    ASSERT_TRUE(encodeScreenPng(buffers.picture, buffers.png));
    const std::vector<Rgb> pixels = decodePng(buffers.png);
    std::size_t wrong = 0;
    for (unsigned y = 0; y < 192; ++y) {
        for (unsigned x = 0; x < 256; ++x) {
            if (pixels[y * 256 + x] == expectedPixel(screen, x, y)) continue;
            if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " wrong";
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(ScreenPng, DebianKeyboardScreenPixelByPixel) {
    std::ifstream in("/usr/share/fuse/keyboard.scr", std::ios::binary);
    if (!in) GTEST_SKIP() << "keyboard.scr (Debian package fuse-emulator-common) is not installed";
    const Bytes screen{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(screen.size(), 6912u);
    expectPicture(screen);
}

// Every attribute value once per cell (FLASH and BRIGHT included), over a bitmap whose bytes
// differ in every line, so that a line or row taken from the wrong place shows.
TEST(ScreenPng, EveryAttributeAndEveryLinePlaced) {
    Bytes screen(6912);
    for (std::size_t i = 0; i < 6144; ++i) screen[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    for (std::size_t i = 0; i < 768; ++i) screen[6144 + i] = static_cast<std::uint8_t>(i);
    expectPicture(screen);
}

// A bitmap without attributes: black INK on white PAPER.
TEST(ScreenPng, BitmapAloneInBlackOnWhite) {
    Bytes screen(6144);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = static_cast<std::uint8_t>(i ^ (i >> 5));
    expectPicture(screen);
}

} // namespace
} // namespace vorlak::test

// A screen picture as a PNG file in memory: 256 x 192 pixels, an 8-bit palette of the
// Spectrum's 16 colours. Written through libpng; nothing touches a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "show/screen_picture.h"

namespace vorlak {

// Room for any picture: one palette byte per pixel stored even uncompressed, each row's filter
// byte, the deflate stream's block headers and the PNG chunks around it.
constexpr std::size_t ScreenPngMaxSize = ScreenWidth * ScreenHeight + ScreenHeight + 8192;

struct ScreenPng {
    std::array<std::uint8_t, ScreenPngMaxSize> bytes{};
    std::size_t size = 0; // 0 when the encoder failed
};

// What showing a screen needs: its picture, then the picture's PNG.
struct ShowBuffers {
    ScreenPicture picture;
    ScreenPng png;
};

// Encodes picture into png; false (and png.size 0) when libpng could not.
[[nodiscard]] bool encodeScreenPng(const ScreenPicture& picture, ScreenPng& png);

} // namespace vorlak

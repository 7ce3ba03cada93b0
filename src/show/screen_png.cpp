/*
 * Encodes an indexed picture as a paletted PNG straight into a fixed buffer, using libpng's
 * simplified write interface.
 */
#include "show/screen_png.h"

#include <png.h>

namespace vorlak {

bool encodeScreenPng(const ScreenPicture& picture, ScreenPng& png) {
    // The simplified interface keeps libpng's longjmp error handling inside the library.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = ScreenWidth;
    image.height = ScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = PaletteSize;
    // size goes in as the buffer's capacity and comes back as the byte count the PNG needs, so a
    // failed write can leave it non-zero and written has to be tested too.
    png_alloc_size_t size = png.bytes.size();
    const int written =
        png_image_write_to_memory(&image, png.bytes.data(), &size, 0, picture.pixels.data(),
                                  ScreenWidth, spectrumPalette().data());
    png_image_free(&image);
    png.size = written != 0 && size <= png.bytes.size() ? size : 0;
    return png.size != 0;
}

} // namespace vorlak

/*
 * Reads a disk image whole into a caller's buffer and, when asked, parses its catalogue.
 */
#include "store/image_file.h"

namespace vorlak {

WholeFile readImageFile(const char* path, DiskBytes& image) {
    const WholeFile whole = readWholeFile(path, image.bytes);
    // Any failure sets the size to 0, so an earlier image's length does not survive it.
    image.size = whole.outcome == WholeRead::Read ? static_cast<std::size_t>(whole.size) : 0;
    return whole;
}

ImageLoad loadImageFile(const char* path, ImageFormat format, LoadedImage& image) {
    const WholeFile whole = readImageFile(path, image.disk);
    // check keeps its defaults when opening, sizing or reading fails, so callers must look at read
    // first.
    ImageLoad load{whole.outcome, whole.error, {}};
    if (whole.outcome == WholeRead::Read) {
        load.check = readImage(image.disk.content(), format, image.catalogue);
    } else if (whole.outcome == WholeRead::TooLong) {
        load.check = {ImageStatus::TooLong, format, 0, imageMaxSize(format), whole.size};
    }
    return load;
}

} // namespace vorlak

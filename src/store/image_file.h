// Reading a disk image file whole into memory, the one way every program reads one: the
// outcome says what failed and carries the errno of the system call that failed.
#pragma once

#include <cstdint>

#include "image/image_reader.h"
#include "platform/file.h"

namespace vorlak {

// An image as read, and its catalogue.
struct LoadedImage {
    DiskBytes disk;
    ImageCatalogue catalogue;
};

// Reads the file at path into image (its size then the file's), or says why not: a file
// larger than any image is TooLong and is not read.
[[nodiscard]] WholeFile readImageFile(const char* path, DiskBytes& image);

struct [[nodiscard]] ImageLoad {
    WholeRead read = WholeRead::CantOpen;
    int error = 0;    // CantOpen, CantSize, CantRead: the failing call's errno (0: none told)
    ImageCheck check; // Read: what parsing found; TooLong: TooLong with the file's size
};

// Reads the image at path and parses it, as of format, into image.catalogue. The catalogue is
// usable when read is Read and check.status Valid or BadChecksum.
[[nodiscard]] ImageLoad loadImageFile(const char* path, ImageFormat format, LoadedImage& image);

} // namespace vorlak

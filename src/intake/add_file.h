// One input file becomes its entries: a Hobeta file one entry, a plain file one per piece.
// A file goes into the image with all of its entries or with none.
#pragma once

#include <cstdint>

#include "intake/intake.h"
#include "platform/file.h"

namespace vorlak {

// Opens path, adds its entries and closes it. Skipped after a warning (can't open, size
// unknown, corrupted, read error); ImageFull when the image had no room. Whenever the result
// is not Added, the image is as it was before the file.
[[nodiscard]] IntakeStatus addFile(IntakeContext& context, const char* path);

// The same for a file already open, whose size is given; the file stays open.
[[nodiscard]] IntakeStatus addOpenFile(IntakeContext& context, File& file, const char* path,
                                       std::uint64_t size);

} // namespace vorlak

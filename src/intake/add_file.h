// One input file becomes its entries: a Hobeta file one entry, a plain file one per piece.
// A file goes into the image with all of its entries or with none.
#pragma once

#include <cstdint>

#include "intake/input_source.h"
#include "intake/intake.h"

namespace vorlak {

// Opens path, adds its entries and closes it. Skipped after a warning (can't open, size
// unknown, corrupted, read error); ImageFull when the image had no room. Whenever the result
// is not Added, the image is as it was before the file.
[[nodiscard]] IntakeStatus addFile(IntakeContext& context, const char* path);

// The same for an input already open, whose size is given; it stays open. path names it in
// the warnings and gives a plain file its name.
[[nodiscard]] IntakeStatus addOpenFile(IntakeContext& context, InputSource& source,
                                       const char* path, std::uint64_t size);

} // namespace vorlak

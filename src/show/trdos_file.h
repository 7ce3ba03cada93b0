// One TR-DOS file as the show commands take it, whatever holds it (an archive's entry, a disk
// image's catalogue entry, a file of a tape): its catalogue fields and its data bytes.
#pragma once

#include <cstdint>
#include <span>

#include "archive/hobeta_header.h"

namespace vorlak {

struct TrdosFile {
    HobetaFields fields;
    // The file's bytes from its first on: at least what its fields say it holds, when it is
    // whole (a BASIC file: the program, its variables and the 4 autostart bytes), possibly
    // followed by the rest of its last sector.
    std::span<const std::uint8_t> data;
};

enum class ShownKind : std::uint8_t {
    None,   // nothing to show: the file is neither of the kinds below
    Screen, // a CODE file of 6912 bytes: bitmap and attributes
    Bitmap, // a CODE file of 6144 bytes: the bitmap alone
    Basic,  // a BASIC program
};

[[nodiscard]] ShownKind shownKind(const TrdosFile& file);

} // namespace vorlak

// Where an archive in a TR-DOS disk image is: "disks/games.trd/GAMES" names the archive GAMES
// in the image disks/games.trd ("disks/games.trd//GAMES" too), and "disks/games.trd" alone
// the image's only archive when unvorlak reads it.
#pragma once

#include <cstddef>
#include <string_view>

#include "archive/archive_state.h"
#include "image/image_reader.h"

namespace vorlak {

struct ImagePlace {
    PathBuffer image{}; // the image file, without the '/'s typed after it
    ImageFormat format = ImageFormat::Trd;
    bool named = false;  // the typed name goes on past the image with an archive's name
    InternalName name{}; // findImageArchive: the internal name that archive name gives
    int error = 0;       // findImagePlace: the image's name could not be examined (the errno)
};

// The length of a directory prefix ("disks/games.trd//") without the '/'s that end it: the
// part that names the image, when one does.
[[nodiscard]] std::size_t imagePathLength(std::string_view prefix);

// Splits typed as image/NAME: true when its directory part, without the '/'s that end it, is
// a path with a .trd or .scl extension (in any case) and a last component follows. Sets
// place.image and place.format, and inner to the last component. Consults no file.
[[nodiscard]] bool splitImagePlace(const char* typed, ImagePlace& place, const char*& inner);

// The place of an archive vorlak writes: typed splits as image/NAME, NAME is no "." or "..",
// and the image is a regular file or nothing at all (a directory of that name keeps its usual
// meaning). The archive's internal name is settled from the whole typed name by its loader.
// False with place.error set when what stands at the image's name cannot be examined.
[[nodiscard]] bool findImagePlace(const char* typed, ImagePlace& place);

// The place of an archive unvorlak reads: typed is a regular .trd or .scl file, or such a file,
// '/' and an archive name, which gives place.name as it gives any archive's internal name.
[[nodiscard]] bool findImageArchive(const char* typed, ImagePlace& place);

// True when path ends in .trd or .scl (in any case), whether or not there is such a file.
[[nodiscard]] bool isImageName(const char* path);

} // namespace vorlak

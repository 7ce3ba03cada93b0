// Where an archive in a TR-DOS disk image is: "disks/games.trd/GAMES" names the archive GAMES
// in the image disks/games.trd ("disks/games.trd//GAMES" too), and "disks/games.trd" alone
// the image's only archive when unvorlak reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/archive_state.h"
#include "image/image_reader.h"

namespace vorlak {

// Why a name that places an archive in an image is refused.
enum class PlaceProblem : std::uint8_t {
    None,
    Wildcard,      // the image part or the archive's name holds '*' or '?'
    SeveralImages, // no image stands as typed, and several differ from it only in case
};

struct ImagePlace {
    PathBuffer image{}; // the image file, without the '/'s typed after it
    ImageFormat format = ImageFormat::Trd;
    bool named = false;  // the typed name goes on past the image with an archive's name
    InternalName name{}; // findImageArchive: the internal name that archive name gives
    PlaceProblem problem = PlaceProblem::None; // findImagePlace
    std::size_t typedLength = 0; // findImagePlace: how much of the typed name named the image
    std::array<char, 1024> candidates{}; // SeveralImages: their paths, ", " between them
    int error = 0; // findImagePlace: the image's name could not be examined (the errno)
};

enum class CaseLookup : std::uint8_t {
    AsTyped, // something stands under the path as typed, or nothing in any case of it
    Found,   // one image differs from the path only in the case of its last component
    Several, // several do: nothing is guessed
};

// Looks for the image path names in another case when nothing stands under it as typed: the
// regular .trd or .scl files of its folder whose names differ from its last component only in
// the case of their letters. Found: found holds the folder as typed and the name found;
// Several: candidates lists their paths, ", " between them.
[[nodiscard]] CaseLookup findImageInAnyCase(const char* path, PathBuffer& found,
                                            std::span<char> candidates);

// The length of a directory prefix ("disks/games.trd//") without the '/'s that end it: the
// part that names the image, when one does.
[[nodiscard]] std::size_t imagePathLength(std::string_view prefix);

// Splits typed as image/NAME: true when its directory part, without the '/'s that end it, is
// a path with a .trd or .scl extension (in any case) and a last component follows. Sets
// place.image and place.format, and inner to the last component. Consults no file.
[[nodiscard]] bool splitImagePlace(const char* typed, ImagePlace& place, const char*& inner);

// The place of an archive vorlak writes: typed splits as image/NAME, NAME is no "." or "..",
// and the image is a regular file or nothing at all (a directory of that name keeps its usual
// meaning). An image missing as typed is the one file that differs from it only in case. The
// archive's internal name is settled from the whole typed name by its loader. When the place
// cannot be used, place.problem says why. False with place.error set when what stands at the
// image's name cannot be examined.
[[nodiscard]] bool findImagePlace(const char* typed, ImagePlace& place);

// The place of an archive unvorlak reads: typed is a regular .trd or .scl file, or such a file,
// '/' and an archive name, which gives place.name as it gives any archive's internal name.
[[nodiscard]] bool findImageArchive(const char* typed, ImagePlace& place);

// True when path ends in .trd or .scl (in any case), whether or not there is such a file.
[[nodiscard]] bool isImageName(const char* path);

} // namespace vorlak

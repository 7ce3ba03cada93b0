// What a run has found out about the places its patterns search: each directory's regular
// files, listed once, and each disk image's and tape's files, read once. Every pattern is served
// from these; one instance lives for the whole run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "store/image_file.h"
#include "store/tape_file.h"

namespace vorlak {

// A disk image as a folder: its live files named as Hobeta files, in catalogue order.
struct ImageListing {
    bool usable = false; // read and valid; a damaged image lists nothing
    NameListing files;
    std::vector<std::uint8_t> entries; // each file's index in the catalogue
};

// A tape as a folder: its files named as Hobeta files, in tape order.
struct TapeListing {
    bool usable = false; // read and undamaged; a damaged tape lists nothing
    NameListing files;
    std::vector<std::uint32_t> entries; // each file's index in the tape's catalogue
};

struct PatternListings {
    DirListings directories;
    std::map<std::string, ImageListing, std::less<>> images;
    // The image read last: its bytes and catalogue, which its files are taken from.
    std::string loadedImage;
    std::unique_ptr<LoadedImage> image; // room for the largest image, made once
    std::map<std::string, TapeListing, std::less<>> tapes;
    std::string loadedTape; // the tape read last, which its files are taken from
    std::unique_ptr<LoadedTape> tape;
};

} // namespace vorlak

// What a run has found out about the places its patterns search: each directory's regular
// files, listed once, and each disk image's files, read once. Every pattern is served from
// these; one instance lives for the whole run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "store/image_file.h"

namespace vorlak {

// A disk image as a folder: its live files named as Hobeta files, in catalogue order.
struct ImageListing {
    bool usable = false; // read and valid; a damaged image lists nothing
    NameListing files;
    std::vector<std::uint8_t> entries; // each file's index in the catalogue
};

struct PatternListings {
    DirListings directories;
    std::map<std::string, ImageListing, std::less<>> images;
    // The image read last: its bytes and catalogue, which its files are taken from.
    std::string loadedImage;
    std::unique_ptr<LoadedImage> image; // room for the largest image, made once
};

} // namespace vorlak

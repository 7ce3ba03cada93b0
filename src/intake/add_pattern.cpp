#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "image/image_reader.h"
#include "intake/add_file.h"
#include "intake/console_text.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"
#include "intake/volume_name.h"
#include "platform/path_limits.h"
#include "platform/reason.h"
#include "store/image_file.h"
#include "store/image_place.h"

namespace vorlak {

namespace {

// A path buffer of the platform's length, filled with prefix and name; false (after a
// warning) when they do not fit.
struct JoinedPath {
    std::array<char, MaxPathLength + 1> text{};

    bool join(std::string_view prefix, const char* name) {
        const std::size_t nameLength = std::strlen(name);
        if (prefix.size() + nameLength > MaxPathLength) {
            printPathWarning("Warning: path too long, skipping file ", prefix, name);
            return false;
        }
        std::memcpy(text.data(), prefix.data(), prefix.size());
        std::memcpy(text.data() + prefix.size(), name, nameLength + 1);
        return true;
    }
};

// Adds the files of one listing that match namePattern, in its order; `add` takes the index
// of a match and the joined path.
template <typename Add>
IntakeStatus addMatches(const NameListing& listing, std::string_view prefix,
                        const char* namePattern, LeadingDot dot, Add add) {
    std::vector<std::uint32_t> matches;
    matchListing(listing, namePattern, matches, dot);
    JoinedPath path;
    for (const std::uint32_t index : matches) {
        const char* name = listingName(listing, index);
        if (isArchiveVolumeName(name) || !path.join(prefix, name)) continue;
        if (add(index, path.text.data()) == IntakeStatus::ImageFull) return IntakeStatus::ImageFull;
    }
    return IntakeStatus::Added;
}

// Reads the image at path (zero-terminated) into the listings' buffer and parses it. False
// after a warning when it cannot be read or is damaged.
bool loadImage(PatternListings& listings, const std::string& path, ImageFormat format) {
    listings.loadedImage.clear();
    if (!listings.image) listings.image = std::make_unique<LoadedImage>();
    const ImageLoad load = loadImageFile(path.c_str(), format, *listings.image);
    switch (load.read) {
    case WholeRead::Read:
    case WholeRead::TooLong: break;
    case WholeRead::CantOpen: printPathWarning("Warning: can't open file ", path); return false;
    case WholeRead::CantSize:
        printPathWarning("Warning: can't get size of file ", path);
        return false;
    case WholeRead::CantRead:
        printPathWarning("Warning: can't read disk image ", path);
        return false;
    }
    if (load.check.status != ImageStatus::Valid) {
        std::array<char, 120> text{};
        describeImageCheck(load.check, text);
        const std::string tail = std::string(": ") + text.data();
        printPathWarning("Warning: skipping damaged disk image ", path, tail);
        return false;
    }
    listings.loadedImage = path;
    return true;
}

// The image's listing, made when the run first searches it.
const ImageListing& listImage(PatternListings& listings, const std::string& path,
                              ImageFormat format) {
    auto found = listings.images.find(path);
    if (found != listings.images.end()) return found->second;
    ImageListing& listing = listings.images[path];
    if (!loadImage(listings, path, format)) return listing;
    listing.usable = true;
    const ImageCatalogue& catalogue = listings.image->catalogue;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (catalogue.entries[i].deleted) continue;
        char name[ImageEntryFileNameSize];
        const std::size_t length = imageEntryFileName(catalogue.entries[i], name);
        addListingName(listing.files, std::string_view(name, length));
        listing.entries.push_back(static_cast<std::uint8_t>(i));
    }
    sortListing(listing.files);
    return listing;
}

// Adds the files of the image at imagePath that match namePattern; entryPrefix is the image's
// path as the pattern gave it, with its '/'.
IntakeStatus addImageFiles(IntakeContext& context, const std::string& imagePath, ImageFormat format,
                           std::string_view entryPrefix, const char* namePattern) {
    PatternListings& listings = context.listings;
    const ImageListing& listing = listImage(listings, imagePath, format);
    if (!listing.usable) return IntakeStatus::Added;
    // TR-DOS hides no file: a name that begins with '.' (or an all-blank one, ".$C") is matched
    // as any other.
    return addMatches(
        listing.files, entryPrefix, namePattern, LeadingDot::Matched,
        [&](std::uint32_t index, const char* path) {
            // Another image may have been read since this one was listed; read it again (a file
            // that changed meanwhile so that it lacks the entry is passed over).
            if (listings.loadedImage != imagePath && !loadImage(listings, imagePath, format))
                return IntakeStatus::Skipped;
            const LoadedImage& image = *listings.image;
            if (listing.entries[index] >= image.catalogue.count) return IntakeStatus::Skipped;
            const ImageEntry& entry = image.catalogue.entries[listing.entries[index]];
            const HobetaHeader header = imageEntryHobetaHeader(entry);
            InputSource source = memoryInput(header, imageEntryData(image.disk.content(), entry));
            return addOpenFile(context, source, path,
                               HobetaHeaderSize + std::uint64_t{entry.dataSize});
        });
}

// A pattern whose directory part is no directory: it may name a disk image, or, with
// wildcards in its last component, the images of a directory that match them.
IntakeStatus addFromImages(IntakeContext& context, std::string_view prefix,
                           const char* namePattern) {
    const std::size_t imageEnd = imagePathLength(prefix);
    const std::string_view imagePart = prefix.substr(0, imageEnd);
    const std::size_t parentLength = imagePart.find_last_of('/') + 1; // 0 when there is none
    const std::string_view parent = imagePart.substr(0, parentLength);
    const std::string component(imagePart.substr(parentLength));
    const std::string_view slashes = prefix.substr(imageEnd);
    if (component.empty()) return IntakeStatus::Added;

    const DirListing& directory = listDirectory(context.listings.directories, parent);
    std::vector<std::uint32_t> images;
    matchListing(directory.files, component.c_str(), images);
    for (const std::uint32_t index : images) {
        const char* name = listingName(directory.files, index);
        ImageFormat format;
        if (!imageFormatOfName(name, format)) continue;
        const std::string imagePath = std::string(parent) + name;
        const std::string entryPrefix = imagePath + std::string(slashes);
        if (addImageFiles(context, imagePath, format, entryPrefix, namePattern) ==
            IntakeStatus::ImageFull)
            return IntakeStatus::ImageFull;
    }
    return IntakeStatus::Added;
}

} // namespace

IntakeStatus addPattern(IntakeContext& context, const char* pattern) {
    const std::size_t prefixLength = directoryPrefixLength(pattern);
    const std::string_view prefix(pattern, prefixLength);
    const char* namePattern = pattern + prefixLength;
    const DirListing& directory = listDirectory(context.listings.directories, prefix);
    if (!directory.readable) return addFromImages(context, prefix, namePattern);
    // A name that matches but could not be examined is left out as an unreadable file is, and
    // said so.
    std::vector<std::uint32_t> unexamined;
    matchListing(directory.unexamined, namePattern, unexamined);
    JoinedPath named;
    for (const std::uint32_t index : unexamined) {
        if (!named.join(prefix, listingName(directory.unexamined, index))) continue;
        printPathWarning("Warning: can't examine ", named.text.data(),
                         reasonSuffix(directory.unexaminedErrors[index]).data());
    }
        return addMatches(directory.files, prefix, namePattern, LeadingDot::Hidden,
                      [&](std::uint32_t, const char* path) { return addFile(context, path); });
}

} // namespace vorlak

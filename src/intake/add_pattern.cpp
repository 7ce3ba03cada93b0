#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "image/image_reader.h"
#include "intake/add_file.h"
#include "intake/console_text.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"
#include "intake/tape_text.h"
#include "intake/volume_name.h"
#include "platform/path_limits.h"
#include "platform/reason.h"
#include "store/image_file.h"
#include "store/image_place.h"
#include "store/tape_file.h"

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

// Reads the tape at path into the listings' tape and lists its files. False after a warning
// when it cannot be read or is damaged; the notes on its blocks are printed when listing says
// so (the first time the run reads this tape).
bool loadTape(PatternListings& listings, const std::string& path, TapeFormat format, bool listing) {
    listings.loadedTape.clear();
    if (!listings.tape) listings.tape = std::make_unique<LoadedTape>();
    const TapeLoad load = loadTapeFile(path.c_str(), format, *listings.tape);
    switch (load.read) {
    case WholeRead::Read:
    case WholeRead::TooLong: break;
    case WholeRead::CantOpen: printPathWarning("Warning: can't open file ", path); return false;
    case WholeRead::CantSize:
        printPathWarning("Warning: can't get size of file ", path);
        return false;
    case WholeRead::CantRead: printPathWarning("Warning: can't read tape ", path); return false;
    }
    if (load.check.status != TapeStatus::Valid) {
        printPathWarning("Warning: skipping damaged tape ", path,
                         ": " + describeTapeCheck(load.check));
        return false;
    }
    const TapeCatalogue& catalogue = listings.tape->catalogue;
    if (listing) {
        for (const TapeNote& note : catalogue.notes)
            printPathWarning("Warning: tape ", path, ": " + describeTapeNote(catalogue, note));
    }
    listings.loadedTape = path;
    return true;
}

// The tape's listing, made when the run first searches it.
const TapeListing& listTape(PatternListings& listings, const std::string& path, TapeFormat format) {
    auto found = listings.tapes.find(path);
    if (found != listings.tapes.end()) return found->second;
    TapeListing& listing = listings.tapes[path];
    if (!loadTape(listings, path, format, true)) return listing;
    listing.usable = true;
    const TapeCatalogue& catalogue = listings.tape->catalogue;
    for (std::size_t i = 0; i < catalogue.files.size(); ++i) {
        char name[TapeFileNameSize];
        const std::size_t length = tapeFileName(catalogue.files[i], name);
        addListingName(listing.files, std::string_view(name, length));
        listing.entries.push_back(static_cast<std::uint32_t>(i));
    }
    sortListing(listing.files);
    return listing;
}

// Adds the files of the tape at tapePath that match namePattern, as addImageFiles does.
IntakeStatus addTapeFiles(IntakeContext& context, const std::string& tapePath, TapeFormat format,
                          std::string_view entryPrefix, const char* namePattern) {
    PatternListings& listings = context.listings;
    const TapeListing& listing = listTape(listings, tapePath, format);
    if (!listing.usable) return IntakeStatus::Added;
    // A tape hides no file either.
    return addMatches(listing.files, entryPrefix, namePattern, LeadingDot::Matched,
                      [&](std::uint32_t index, const char* path) {
                          if (listings.loadedTape != tapePath &&
                              !loadTape(listings, tapePath, format, false))
                              return IntakeStatus::Skipped;
                          LoadedTape& tape = *listings.tape;
                          if (listing.entries[index] >= tape.catalogue.files.size())
                              return IntakeStatus::Skipped;
                          const TapeFile& file = tape.catalogue.files[listing.entries[index]];
                          const HobetaHeader header = makeHobetaHeader(file);
                          const std::span<const std::uint8_t> sectors =
                              tapeFileSectors(tape.content(), file, tape.sectors);
                          InputSource source = memoryInput(header, sectors);
                          return addOpenFile(context, source, path,
                                             HobetaHeaderSize + std::uint64_t{sectors.size()});
                      });
}

// A pattern whose directory part is no directory: it may name a disk image or a tape, or,
// with wildcards in its last component, the images and tapes of a directory that match them.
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
        TapeFormat tapeFormat;
        const std::string imagePath = std::string(parent) + name;
        const std::string entryPrefix = imagePath + std::string(slashes);
        IntakeStatus status = IntakeStatus::Added;
        if (imageFormatOfName(name, format)) {
            status = addImageFiles(context, imagePath, format, entryPrefix, namePattern);
        } else if (tapeFormatOfName(name, tapeFormat)) {
            status = addTapeFiles(context, imagePath, tapeFormat, entryPrefix, namePattern);
        }
        if (status == IntakeStatus::ImageFull) return IntakeStatus::ImageFull;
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

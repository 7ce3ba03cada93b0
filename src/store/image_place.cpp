/*
 * Decides whether a typed name points into a disk image and splits it into the image's path and
 * the archive's name. splitImagePlace works on the text alone. findImagePlace, for writing, also
 * looks at what stands there and searches for the image in another letter case, while
 * findImageArchive, for reading, needs a regular file as typed. Both reset the place first, and a
 * false return can leave it partly filled.
 */
#include "store/image_place.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_name.h"
#include "platform/dir_search.h"
#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

bool isRegularImage(const char* path, ImageFormat& format) {
    return imageFormatOfName(path, format) && inspectPath(path).kind == PathKind::Regular;
}

} // namespace

// "disks/games.trd//" has 17 characters and gives 15. A prefix of slashes alone gives 0, which
// splitImagePlace refuses.
std::size_t imagePathLength(std::string_view prefix) {
    std::size_t length = prefix.size();
    while (length > 0 && prefix[length - 1] == '/') --length;
    return length;
}

bool splitImagePlace(const char* typed, ImagePlace& place, const char*& inner) {
    const std::size_t prefix = directoryPrefixLength(typed);
    if (prefix < 2 || typed[prefix] == '\0') return false; // no directory part, or only "/"
    const std::size_t length = imagePathLength({typed, prefix});
    if (length == 0 || length > MaxPathLength) return false;
    std::memcpy(place.image.data(), typed, length);
    place.image[length] = '\0';
    // place.image is already overwritten when the extension is refused, so it means nothing after
    // a false return.
    if (!imageFormatOfName(place.image.data(), place.format)) return false;
    // inner points into typed, which has to outlive it.
    inner = typed + prefix;
    return true;
}

CaseLookup findImageInAnyCase(const char* path, PathBuffer& found, std::span<char> candidates) {
    if (inspectPath(path).kind != PathKind::Missing) return CaseLookup::AsTyped;
    const std::size_t prefix = directoryPrefixLength(path);
    const char* leaf = path + prefix;
    if (leaf[0] == '\0') return CaseLookup::AsTyped;
    const std::string folder(path, prefix);
    const std::string pattern = folder + anyCasePattern(leaf);
    std::string first;
    std::string shown;
    std::size_t count = 0;
    DirSearch search;
    const char* name = nullptr;
    if (searchFirst(search, pattern.c_str(), name)) {
        do {
            if (!isImageName(name)) continue;
            // Every match is counted and listed, but only the first is kept as the possible
            // answer, since a second one makes the result Several.
            if (count++ == 0) first = folder + name;
            shown += (shown.empty() ? "" : ", ") + folder + name;
        } while (searchNext(search, name));
        searchClose(search);
    }
    // found needs first.size() + 1 bytes for the terminator, hence >=. A path that does not fit is
    // treated as if nothing had been found.
    if (count == 0 || first.size() >= found.size()) return CaseLookup::AsTyped;
    if (count > 1) {
        // A list longer than the buffer is cut short by snprintf, still with its terminator.
        if (!candidates.empty())
            std::snprintf(candidates.data(), candidates.size(), "%s", shown.c_str());
        return CaseLookup::Several;
    }
    std::memcpy(found.data(), first.c_str(), first.size() + 1);
    return CaseLookup::Found;
}

bool findImagePlace(const char* typed, ImagePlace& place) {
    place = ImagePlace{};
    const char* inner = nullptr;
    if (!splitImagePlace(typed, place, inner)) return false;
    if (std::strcmp(inner, ".") == 0 || std::strcmp(inner, "..") == 0) return false;
    const PathInfo info = inspectPath(place.image.data());
    // Missing is accepted because a write may create the image; a directory is not, so its name
    // keeps its ordinary meaning.
    place.named = info.kind == PathKind::Regular || info.kind == PathKind::Missing;
    // Something that cannot be examined is not taken for a directory of that name.
    if (info.kind == PathKind::Other && !info.examined) place.error = info.error;
    if (!place.named) return false;
    // Measured before the search below can put another spelling into place.image.
    place.typedLength = std::strlen(place.image.data());
    // A pattern typed where the archive's name belongs ("disk.trd/*" without an archive in
    // front) would make an archive of that name, or an image named "*.trd".
    if (std::strpbrk(typed, "*?") != nullptr) {
        // The result is true even so, because the name does place an archive in an image; callers
        // must check problem before using the place.
        place.problem = PlaceProblem::Wildcard;
        return true;
    }
    PathBuffer found{};
    switch (findImageInAnyCase(place.image.data(), found, place.candidates)) {
    case CaseLookup::AsTyped: break;
    case CaseLookup::Found:
        place.image = found;
        (void)imageFormatOfName(place.image.data(), place.format);
        break;
    case CaseLookup::Several: place.problem = PlaceProblem::SeveralImages; break;
    }
    return true;
}

bool findImageArchive(const char* typed, ImagePlace& place) {
    place = ImagePlace{};
    const std::size_t length = strnlen(typed, MaxPathLength + 1);
    if (length > MaxPathLength) return false;
    // The whole name is tried first, so an image typed alone returns with named still false.
    if (isRegularImage(typed, place.format)) {
        // The terminator is not copied; the zeroes from the reset above supply it.
        std::memcpy(place.image.data(), typed, length);
        return true;
    }
    const char* inner = nullptr;
    if (!splitImagePlace(typed, place, inner)) return false;
    if (inspectPath(place.image.data()).kind != PathKind::Regular) return false;
    // The internal name comes from the last component as from any archive name.
    ArchiveState probe;
    // The throwaway state applies the usual naming rules, and only the internal name is taken from
    // it.
    if (!setArchiveName(probe, inner) || !settleArchiveName(probe)) return false;
    place.named = true;
    place.name = probe.internalName;
    return true;
}

bool isImageName(const char* path) {
    ImageFormat format{};
    return imageFormatOfName(path, format);
}

} // namespace vorlak

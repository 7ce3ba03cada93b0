#include "store/image_place.h"

#include <cstring>

#include "archive/archive_name.h"
#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

bool isRegularImage(const char* path, ImageFormat& format) {
    return imageFormatOfName(path, format) && inspectPath(path).kind == PathKind::Regular;
}

} // namespace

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
    if (!imageFormatOfName(place.image.data(), place.format)) return false;
    inner = typed + prefix;
    return true;
}

bool findImagePlace(const char* typed, ImagePlace& place) {
    place = ImagePlace{};
    const char* inner = nullptr;
    if (!splitImagePlace(typed, place, inner)) return false;
    if (std::strcmp(inner, ".") == 0 || std::strcmp(inner, "..") == 0) return false;
    const PathInfo info = inspectPath(place.image.data());
    place.named = info.kind == PathKind::Regular || info.kind == PathKind::Missing;
    // Something that cannot be examined is not taken for a directory of that name.
    if (info.kind == PathKind::Other && !info.examined) place.error = info.error;
    return place.named;
}

bool findImageArchive(const char* typed, ImagePlace& place) {
    place = ImagePlace{};
    const std::size_t length = strnlen(typed, MaxPathLength + 1);
    if (length > MaxPathLength) return false;
    if (isRegularImage(typed, place.format)) {
        std::memcpy(place.image.data(), typed, length);
        return true;
    }
    const char* inner = nullptr;
    if (!splitImagePlace(typed, place, inner)) return false;
    if (inspectPath(place.image.data()).kind != PathKind::Regular) return false;
    // The internal name comes from the last component as from any archive name.
    ArchiveState probe;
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

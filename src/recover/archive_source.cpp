#include "recover/archive_source.h"

#include <cstring>

namespace vorlak {

namespace {

// Among the image names right after the archive, one that is a disk image there.
bool anyImageAfter(std::span<const char* const> following) {
    for (const char* name : following) {
        ImagePlace probe;
        if (!isImageName(name)) return false;
        if (findImageArchive(name, probe) && !probe.named) return true;
    }
    return false;
}

// A first disk that is not there, given before disks of which one is: the series is read from
// the disks that are, the first one named as lost.
bool lostFirstDisk(const char* typed, std::span<const char* const> following, ImagePlace& place) {
    if (!isImageName(typed) || !anyImageAfter(following)) return false;
    place = ImagePlace{};
    const std::size_t length = std::strlen(typed);
    if (length >= place.image.size()) return false;
    std::memcpy(place.image.data(), typed, length + 1);
    return true;
}

} // namespace

ArchiveSource classifyArchive(const char* typed, std::span<const char* const> following) {
    ArchiveSource source;
    if (findImageArchive(typed, source.place)) {
        source.kind = ArchiveSourceKind::OneImage;
    } else if (lostFirstDisk(typed, following, source.place)) {
        source.kind = ArchiveSourceKind::LostFirstDisk;
    } else {
        source.place = ImagePlace{};
        return source;
    }
    while (source.moreImages < following.size() && isImageName(following[source.moreImages]))
        ++source.moreImages;
    if (source.kind == ArchiveSourceKind::OneImage && source.moreImages > 0)
        source.kind = ArchiveSourceKind::SeveralImages;
    return source;
}

} // namespace vorlak

#include "image/image_archives.h"

#include "archive/archive_mark.h"

namespace vorlak {

namespace {

bool isFollower(const ImageEntry& entry) {
    return isImageArchiveFile(entry) && isFollowerName(entry.name);
}

// Adds the followers that stand from entry index from on, up to the volumes' capacity.
void addFollowers(const ImageCatalogue& catalogue, std::size_t from, ImageVolumes& volumes) {
    for (std::size_t i = from; i < catalogue.count && volumes.count < ImageMaxVolumes; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (entry.deleted) continue;
        if (!isFollower(entry)) break;
        volumes.entries[volumes.count++] = static_cast<std::uint8_t>(i);
    }
}

} // namespace

bool isImageArchiveFile(const ImageEntry& entry) {
    return !entry.deleted && entry.type == VolumeType && entry.start == VolumeStart;
}

ImageArchiveList imageArchives(const ImageCatalogue& catalogue) {
    ImageArchiveList list;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (isImageArchiveFile(entry) && !isFollower(entry))
            list.entries[list.count++] = static_cast<std::uint8_t>(i);
    }
    return list;
}

ImageVolumes imageArchiveVolumes(const ImageCatalogue& catalogue,
                                 const std::array<std::uint8_t, HobetaNameSize>& name) {
    ImageVolumes volumes;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (!isImageArchiveFile(entry) || isFollower(entry) || entry.name != name) continue;
        volumes.entries[volumes.count++] = static_cast<std::uint8_t>(i);
        addFollowers(catalogue, i + 1, volumes);
        break;
    }
    return volumes;
}

ImageVolumes imageContinuationVolumes(const ImageCatalogue& catalogue) {
    ImageVolumes volumes;
    addFollowers(catalogue, 0, volumes);
    return volumes;
}

bool imageVolumesFormSeries(const ImageCatalogue& catalogue, const ImageVolumes& volumes) {
    return volumes.count > 1 ||
           (volumes.count == 1 && catalogue.entries[volumes.entries[0]].length == VolumeCapacity);
}

} // namespace vorlak

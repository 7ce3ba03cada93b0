/*
 * Picks archives and their volumes out of a disk catalogue by walking its entries in order.
 * Results are lists of entry indexes, so they hold only for the catalogue they came from. A name
 * lookup finds a volume 0 and then gathers the followers behind it; matching a typed name tries
 * that lookup first and falls back to comparing without case.
 */
#include "image/image_archives.h"

#include <cstdio>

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
        // Tested before isFollower, which is false for deleted entries too and would end the
        // series at a gap.
        if (entry.deleted) continue;
        if (!isFollower(entry)) break;
        volumes.entries[volumes.count++] = static_cast<std::uint8_t>(i);
    }
}

// Folds a to z only, whatever the locale; other byte values compare as they are.
std::uint8_t foldCase(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

} // namespace

bool sameNameButCase(const std::array<std::uint8_t, HobetaNameSize>& a,
                     const std::array<std::uint8_t, HobetaNameSize>& b) {
    for (std::size_t i = 0; i < HobetaNameSize; ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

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
        // Followers are refused even when name is their own, so the lookup cannot start in the
        // middle of a series.
        if (!isImageArchiveFile(entry) || isFollower(entry) || entry.name != name) continue;
        volumes.entries[volumes.count++] = static_cast<std::uint8_t>(i);
        addFollowers(catalogue, i + 1, volumes);
        // A later archive of the same name is not reached, and its volumes are not mixed in.
        break;
    }
    return volumes;
}

ImageArchiveMatch matchImageArchive(const ImageCatalogue& catalogue,
                                    const std::array<std::uint8_t, HobetaNameSize>& name) {
    ImageArchiveMatch match;
    match.volumes = imageArchiveVolumes(catalogue, name);
    if (match.volumes.count != 0) return match;
    const ImageArchiveList archives = imageArchives(catalogue);
    ImageArchiveList& found = match.inOtherCase;
    for (std::size_t i = 0; i < archives.count; ++i) {
        const ImageEntry& entry = catalogue.entries[archives.entries[i]];
        if (!sameNameButCase(entry.name, name)) continue;
        // The first archive of a name is the one that name finds.
        bool known = false;
        // Stored names are compared exactly here: looking for "games" among "Games", "GAMES" and a
        // second "Games" leaves two entries, so no volumes are chosen.
        for (std::size_t k = 0; k < found.count && !known; ++k)
            known = catalogue.entries[found.entries[k]].name == entry.name;
        if (!known) found.entries[found.count++] = archives.entries[i];
    }
    // The lookup uses the stored spelling, as the typed one has already failed.
    if (found.count == 1)
        match.volumes = imageArchiveVolumes(catalogue, catalogue.entries[found.entries[0]].name);
    return match;
}

void imageArchiveNames(const ImageCatalogue& catalogue, const ImageArchiveList& list,
                       std::span<char> text) {
    if (text.empty()) return;
    std::size_t used = 0;
    text[0] = '\0';
    for (std::size_t i = 0; i < list.count && used + 1 < text.size(); ++i) {
        char name[ImageEntryFileNameSize];
        const std::size_t length = imageEntryFileName(catalogue.entries[list.entries[i]], name);
        name[length - 3] = '\0'; // without ".$V"
        // snprintf returns the length it wanted, not what fitted. With 8 bytes for "GAMES, TOOLS",
        // used goes to 5, then 12; the text stays "GAMES, " and the loop test stops before size
        // minus used could wrap.
        const int put =
            std::snprintf(text.data() + used, text.size() - used, "%s%s", i == 0 ? "" : ", ", name);
        if (put < 0) break;
        used += static_cast<std::size_t>(put);
    }
}

ImageVolumes imageContinuationVolumes(const ImageCatalogue& catalogue) {
    ImageVolumes volumes;
    // Starting at 0, a first live file that is no follower gives an empty list.
    addFollowers(catalogue, 0, volumes);
    return volumes;
}

bool imageVolumesFormSeries(const ImageCatalogue& catalogue, const ImageVolumes& volumes) {
    return volumes.count > 1 ||
           (volumes.count == 1 && catalogue.entries[volumes.entries[0]].length == VolumeCapacity);
}

} // namespace vorlak

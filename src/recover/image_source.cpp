#include "recover/image_source.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "image/image_archives.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

// printf into text, cut at its size: a path can be as long as the buffer.
[[gnu::format(printf, 2, 3)]] void put(std::span<char> text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
}

bool isImagePath(const char* path, ImageFormat& format) {
    return imageFormatOfName(path, format) && inspectPath(path).kind == PathKind::Regular;
}

// Reads one image and parses its catalogue; false with what is wrong in why when that fails.
bool openImage(const char* path, ImageFormat format, LoadedImage& buffer, RecoveryReport& report,
               ImageTrouble& why) {
    const ImageLoad load = loadImageFile(path, format, buffer);
    if (load.read == WholeRead::Read && load.check.status == ImageStatus::Valid) return true;
    if (load.read == WholeRead::Read && load.check.status == ImageStatus::BadChecksum) {
        reportProblem(report, ProblemKind::ImageChecksum, path).check =
            load.check; // catalogue whole
        return true;
    }
    why = {ImageTroubleKind::Load, load};
    return false;
}

// Reads the image at path, of the format its name gives; false with what is wrong in why when
// it is not there or cannot be read.
bool loadImage(const char* path, LoadedImage& buffer, RecoveryReport& report, ImageTrouble& why) {
    why = {};
    ImageFormat format{};
    if (isImagePath(path, format) && openImage(path, format, buffer, report, why)) return true;
    if (inspectPath(path).kind != PathKind::Regular) why.kind = ImageTroubleKind::NoImageFile;
    return false;
}

// A disk of the series that cannot be read, why saying why; its volumes are counted as volume k
// when the walk is to meet the gap they leave.
void reportDiskLost(RecoveryReport& report, const char* image, const ImageTrouble& why,
                    std::optional<std::size_t> k) {
    reportProblem(report, k ? ProblemKind::DiskLostNumbered : ProblemKind::DiskLost, image,
                  {k.value_or(0)})
        .trouble = why;
}

void putImageVolume(const char* path, const LoadedImage& buffer, const ImageEntry& entry,
                    std::size_t k, VolumeSet& set) {
    char name[ImageEntryFileNameSize];
    imageEntryFileName(entry, name);
    PathBuffer label{};
    if (k == 0) {
        put(label, "%s/%s", path, name);
    } else {
        put(label, "%s/%s (volume %zu)", path, name, k);
    }
    const auto data = imageEntryData(buffer.disk.content(), entry);
    putVolumeBytes(set, k, label.data(), imageEntryHobetaHeader(entry), data.data(), data.size());
}

} // namespace

ImageGatherResult gatherImageVolumes(const ImagePlace& place,
                                     std::span<const char* const> moreImages, LoadedImage& buffer,
                                     VolumeSet& set, ArchiveState& archive,
                                     RecoveryReport& report) {
    ImageGatherResult result;
    clearVolumeSet(set);
    const char* first = place.image.data();
    auto& why = result.why;
    // The first disk that can be read begins what is read: a disk given before it is lost.
    while (!loadImage(first, buffer, report, why)) {
        if (moreImages.empty()) {
            result.outcome = ImageGather::Failed;
            result.image = first;
            return result;
        }
        reportDiskLost(report, first, why, std::nullopt);
        first = moreImages.front();
        moreImages = moreImages.subspan(1);
    }
    const ImageArchiveList archives = imageArchives(buffer.catalogue);
    ImageVolumes volumes;
    if (place.named) {
        // Found in any case, as a volume file is; between several names nothing is guessed.
        const ImageArchiveMatch match = matchImageArchive(buffer.catalogue, place.name);
        volumes = match.volumes;
        if (volumes.count == 0 && match.inOtherCase.count > 1) {
            result.outcome = ImageGather::NoArchive;
            result.image = first;
            result.archives = match.inOtherCase;
            result.inOtherCase = true;
            return result;
        }
    } else if (archives.count == 1) {
        volumes = imageArchiveVolumes(buffer.catalogue,
                                      buffer.catalogue.entries[archives.entries[0]].name);
    }
    const ImageVolumes later = imageContinuationVolumes(buffer.catalogue);
    // An image of later volumes alone: the series without its first disk or disks.
    const bool beginsLater = volumes.count == 0 && archives.count == 0 && later.count > 0;
    if (volumes.count == 0 && !beginsLater) {
        result.outcome = ImageGather::NoArchive;
        result.image = first;
        result.archives = archives;
        return result;
    }

    char name[ImageEntryFileNameSize];
    const char* seriesName = name;
    std::size_t k = 0;
    if (beginsLater) {
        // Its name is lost with volume 0: the one typed after the image, or the image's own.
        if (place.named) {
            archive.internalName = place.name;
        } else {
            archive.internalName.fill(' ');
            const char* stem = first + directoryPrefixLength(first);
            for (std::size_t i = 0; i < InternalNameSize && stem[i] != '\0' && stem[i] != '.'; ++i)
                archive.internalName[i] = static_cast<std::uint8_t>(stem[i]);
        }
        put(archive.name, "%s", first);
        seriesName = ""; // the series, whatever its name
        // Which volume the images begin at is not written anywhere: they are read as volume 1
        // on, which is right when one disk holding volume 0 alone is missing.
        set.series = true;
        set.count = MaxVolumes;
        set.files[0].gapReported = true;
        put(set.files[0].label, "volume 0 in the images given");
        reportProblem(report, ProblemKind::BeginsLater, first);
        k = 1;
        for (std::size_t v = 0; v < later.count && k < MaxVolumes; ++v) {
            putImageVolume(first, buffer, buffer.catalogue.entries[later.entries[v]], k++, set);
        }
        result.used[result.usedCount++] = first;
        if (later.count >= MaxVolumes) reportProblem(report, ProblemKind::PastVolume9, first);
    } else {
        const ImageEntry& volume0 = buffer.catalogue.entries[volumes.entries[0]];
        std::copy(volume0.name.begin(), volume0.name.end(), archive.internalName.begin());
        // archive.name: image/NAME, for the messages that name the archive.
        const std::size_t nameLength = imageEntryFileName(volume0, name);
        name[nameLength - 3] = '\0';
        put(archive.name, "%s/%s", first, name);
        // One file shorter than a volume is the one-file archive; otherwise the volumes of a
        // series, numbered on across the images.
        set.series = imageVolumesFormSeries(buffer.catalogue, volumes) || !moreImages.empty();
        set.count = set.series ? MaxVolumes : 1;
        for (std::size_t v = 0; v < volumes.count; ++v) {
            putImageVolume(first, buffer, buffer.catalogue.entries[volumes.entries[v]], k++, set);
        }
        result.used[result.usedCount++] = first;
    }
    archive.nameLength = strnlen(archive.name.data(), archive.name.size());

    for (const char* image : moreImages) {
        if (!loadImage(image, buffer, report, why)) {
            // A disk of the series that is not there or cannot be read: what it held is lost,
            // and the walk goes on with the next one after a gap.
            if (k == MaxVolumes) {
                reportDiskLost(report, image, why, std::nullopt);
                continue;
            }
            reportDiskLost(report, image, why, k);
            set.files[k].gapReported = true;
            put(set.files[k].label, "volume %zu on %s", k, image);
            ++k;
            continue;
        }
        const ImageVolumes more = imageContinuationVolumes(buffer.catalogue);
        if (more.count == 0)
            copyPath(reportProblem(report, ProblemKind::NoVolumeOfSeries, image).other, seriesName);
        for (std::size_t v = 0; v < more.count; ++v) {
            if (k == MaxVolumes) {
                reportProblem(report, ProblemKind::PastVolume9, image);
                break;
            }
            if (v == 0) result.used[result.usedCount++] = image;
            putImageVolume(image, buffer, buffer.catalogue.entries[more.entries[v]], k++, set);
        }
    }
    for (; k < set.count; ++k) {
        put(set.files[k].label, "volume %zu in the images given", k);
    }
    return result;
}

} // namespace vorlak

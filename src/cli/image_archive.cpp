#include "cli/image_archive.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "format/assert.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

// Reads the image file at path into image; its size is the file's size once that is known.
WholeFile readImageFile(const char* path, DiskBytes& image) {
    const WholeFile whole = readWholeFile(path, image.bytes);
    image.size = whole.outcome == WholeRead::Read ? static_cast<std::size_t>(whole.size) : 0;
    return whole;
}

// Nothing else has written the image since it was read (or made it, when it was missing): the
// update is built on what is there. fresh serves as scratch space.
bool imageUnchanged(ImagePlace& place) {
    if (!place.exists) return inspectPath(place.path.data()).kind == PathKind::Missing;
    return readImageFile(place.path.data(), place.fresh).outcome == WholeRead::Read &&
           std::equal(place.old.content().begin(), place.old.content().end(),
                      place.fresh.content().begin(), place.fresh.content().end());
}

} // namespace

bool findImagePlace(const char* typed, ImagePlace& place) {
    const std::size_t prefix = directoryPrefixLength(typed);
    if (prefix < 2) return false; // no directory part, or only "/"
    const char* inner = typed + prefix;
    if (inner[0] == '\0' || std::strcmp(inner, ".") == 0 || std::strcmp(inner, "..") == 0)
        return false;
    std::size_t length = prefix - 1; // without the '/', or the '/'s typed there
    while (length > 0 && typed[length - 1] == '/') --length;
    if (length == 0 || length > MaxPathLength) return false;
    std::memcpy(place.path.data(), typed, length);
    place.path[length] = '\0';
    if (!imageFormatOfName(place.path.data(), place.format)) return false;
    const PathKind kind = inspectPath(place.path.data()).kind;
    return kind == PathKind::Regular || kind == PathKind::Missing;
}

ImageOpenResult openArchiveInImage(ImagePlace& place, ArchiveState& archive,
                                   std::span<std::uint8_t> readBuffer) {
    ImageOpenResult result;
    place.volumes.count = 0;
    if (!settleArchiveName(archive)) {
        result.archive.outcome = OpenOutcome::Failed;
        result.archive.error = ErrorCode::CantOpenArchive;
        result.archive.volume = archive.name;
        return result;
    }
    archive.mode = VolumeMode::None;
    place.exists = inspectPath(place.path.data()).kind != PathKind::Missing;
    if (!place.exists) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    const WholeFile whole = readImageFile(place.path.data(), place.old);
    switch (whole.outcome) {
    case WholeRead::Read: break;
    case WholeRead::CantOpen:
    case WholeRead::CantSize:
    case WholeRead::CantRead: result.outcome = ImageOpenOutcome::CantRead; return result;
    case WholeRead::TooLong:
        result.outcome = ImageOpenOutcome::Damaged;
        result.check = {ImageStatus::TooLong, place.format, 0, imageMaxSize(place.format),
                        whole.size};
        return result;
    }
    // A bad .scl checksum leaves the catalogue readable, but an image that is wrong somewhere
    // is not written back with a sum that makes it look right.
    result.check = readImage(place.old.content(), place.format, place.catalogue);
    if (result.check.status != ImageStatus::Valid) {
        result.outcome = ImageOpenOutcome::Damaged;
        return result;
    }
    place.volumes = imageArchiveVolumes(place.catalogue, archive.internalName);
    if (place.volumes.count == 0) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    for (std::size_t k = 0; k < place.volumes.count; ++k) {
        const ImageEntry& entry = place.catalogue.entries[place.volumes.entries[k]];
        place.files[k] = {imageEntryHobetaHeader(entry),
                          imageEntryData(place.old.content(), entry)};
    }
    // A full first volume is volume 0 of a series, as the volume writer cuts the content.
    const bool series = place.volumes.count > 1 ||
                        place.catalogue.entries[place.volumes.entries[0]].length == VolumeCapacity;
    archive.mode = series ? VolumeMode::Multi : VolumeMode::Single;
    result.archive =
        loadArchiveVolumes(archive, std::span(place.files.data(), place.volumes.count), readBuffer);
    return result;
}

bool imageHoldsAnotherArchive(const ImagePlace& place, const InternalName& name) {
    return place.exists && place.volumes.count == 0 &&
           imageArchiveVolumes(place.catalogue, name).count != 0;
}

ImageWriteResult writeArchiveToImage(ImagePlace& place, const ArchiveState& archive) {
    ImageWriteResult result;
    if (!imageUnchanged(place)) {
        result.outcome = ImageWriteOutcome::Changed;
        return result;
    }
    if (!place.exists) {
        makeEmptyImage(place.format, archive.internalName, place.old);
        const ImageCheck empty = readImage(place.old.content(), place.format, place.catalogue);
        VORLAK_ASSERT(empty.status == ImageStatus::Valid);
        (void)empty;
    }
    VORLAK_ASSERT(!imageHoldsAnotherArchive(place, archive.internalName));
    VolumeList volumes;
    const std::size_t count = layoutVolumes(archive, volumes);
    result.room = replaceDiskFiles(place.old, place.catalogue,
                                   std::span(place.volumes.entries.data(), place.volumes.count),
                                   std::span(volumes.data(), count), place.fresh);
    if (!result.room.fits) {
        result.outcome = ImageWriteOutcome::NoRoom;
        return result;
    }

    ReplacementSet set;
    File file;
    // The image is followed through a link only when it is there already: a new one is created.
    if (!beginReplacement(set, place.path.data(), file, place.exists)) {
        result.outcome = ImageWriteOutcome::CantCreate;
        return result;
    }
    const bool written =
        writeBytes(file, place.fresh.bytes.data(), place.fresh.size) == place.fresh.size &&
        syncFile(file);
    if (!written) {
        discardReplacements(set);
        result.outcome = ImageWriteOutcome::WriteError;
        return result;
    }
    if (commitReplacements(set).outcome != CommitOutcome::Committed) {
        result.outcome = ImageWriteOutcome::CantCreate;
    }
    return result;
}

} // namespace vorlak

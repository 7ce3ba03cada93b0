/*
 * Loads an archive's volumes from a disk image held whole in memory, and writes new volumes back
 * by replacing the whole image file. Opening fills image.old and image.volumes, which tell the
 * later steps what to compare the file with and which entries to replace. A write first checks
 * that the file still equals image.old, then builds the new image in image.fresh and commits it
 * through a replacement set. The order is therefore open, then layout or keep, then commit.
 */
#include "store/archive_in_image.h"

#include <algorithm>
#include <cerrno>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "format/assert.h"
#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

// Nothing else has written the image since it was read (or made it, when it was missing): the
// update is built on what is there. fresh serves as scratch space. Written when it is
// unchanged; CantReread when the image could not be read or looked at again.
ImageWriteResult checkImageUnchanged(ImageArchive& image) {
    const char* path = image.place.image.data();
    // An image that was missing at opening must still be missing. The empty result carries the
    // default outcome, Written, which the callers take as leave to go on.
    if (!image.exists) {
        const PathInfo now = inspectPath(path);
        if (now.kind == PathKind::Missing) return {};
        if (!now.examined) return {ImageWriteOutcome::CantReread, now.error, {}};
        return {ImageWriteOutcome::Changed, 0, {}};
    }
    // This read overwrites image.fresh, so the check has to run before anything is built there.
    const WholeFile again = readImageFile(path, image.fresh);
    switch (again.outcome) {
    case WholeRead::Read:
        if (std::ranges::equal(image.old.disk.content(), image.fresh.content())) return {};
        break;
    case WholeRead::TooLong: break; // it grew: another file stands there now
    case WholeRead::CantOpen:
        // Gone is a change; any other failure to open is a failure to read.
        if (again.error == ENOENT) break;
        return {ImageWriteOutcome::CantReread, again.error, {}};
    case WholeRead::CantSize:
    case WholeRead::CantRead: return {ImageWriteOutcome::CantReread, again.error, {}};
    }
    return {ImageWriteOutcome::Changed, 0, {}};
}

} // namespace

ImageOpenResult openArchiveInImage(ImageArchive& image, ArchiveState& archive,
                                   std::span<std::uint8_t> readBuffer) {
    ImageOpenResult result;
    // Cleared ahead of the early returns, so that a failed or New opening leaves no entries of an
    // earlier one for a later write to replace.
    image.volumes.count = 0;
    if (!settleArchiveName(archive)) {
        result.archive.outcome = OpenOutcome::Failed;
        result.archive.error = ErrorCode::CantOpenArchive;
        result.archive.volume = archive.name;
        return result;
    }
    archive.mode = VolumeMode::None;
    const char* path = image.place.image.data();
    // Only a path known to be missing counts as absent. One that cannot be examined goes on to the
    // load, which can report the errno, instead of being taken for a new image.
    image.exists = inspectPath(path).kind != PathKind::Missing;
    if (!image.exists) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    const ImageLoad load = loadImageFile(path, image.place.format, image.old);
    switch (load.read) {
    case WholeRead::Read:
    // TooLong passes through because load.check already carries that status, so the test below
    // turns it into Damaged with the sizes filled in.
    case WholeRead::TooLong: break;
    case WholeRead::CantOpen:
    case WholeRead::CantSize:
    case WholeRead::CantRead:
        result.outcome = ImageOpenOutcome::CantRead;
        result.error = load.error;
        return result;
    }
    // A bad .scl checksum leaves the catalogue readable, but an image that is wrong somewhere
    // is not written back with a sum that makes it look right.
    result.check = load.check;
    if (result.check.status != ImageStatus::Valid) {
        result.outcome = ImageOpenOutcome::Damaged;
        return result;
    }
    const ImageCatalogue& catalogue = image.old.catalogue;
    const ImageArchiveMatch match = matchImageArchive(catalogue, archive.internalName);
    image.volumes = match.volumes;
    if (image.volumes.count == 0 && match.inOtherCase.count > 1) {
        result.outcome = ImageOpenOutcome::SeveralNames;
        result.inOtherCase = match.inOtherCase;
        return result;
    }
    // New here leaves image.exists true, unlike the New above, so a later layout adds the volumes
    // to image.old instead of starting from an empty image.
    if (image.volumes.count == 0) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    // The loader gets the volumes in the order image.volumes lists them, each as a Hobeta header
    // made from its catalogue entry and the entry's bytes.
    for (std::size_t k = 0; k < image.volumes.count; ++k) {
        const ImageEntry& entry = catalogue.entries[image.volumes.entries[k]];
        image.files[k] = {imageEntryHobetaHeader(entry),
                          imageEntryData(image.old.disk.content(), entry)};
    }
    archive.mode =
        imageVolumesFormSeries(catalogue, image.volumes) ? VolumeMode::Multi : VolumeMode::Single;
    result.archive =
        loadArchiveVolumes(archive, std::span(image.files.data(), image.volumes.count), readBuffer);
    return result;
}

bool imageHoldsAnotherArchive(const ImageArchive& image, const InternalName& name) {
    // Once volumes have been loaded the answer is false without a look at the catalogue, since a
    // write then replaces those entries. Otherwise image.old.catalogue must come from a successful
    // parse.
    return image.exists && image.volumes.count == 0 &&
           imageArchiveVolumes(image.old.catalogue, name).count != 0;
}

ImageWriteResult layoutArchiveInImage(ImageArchive& image, const ArchiveState& archive) {
    ImageWriteResult result = checkImageUnchanged(image);
    if (result.outcome != ImageWriteOutcome::Written) return result;
    const ImagePlace& place = image.place;
    if (!image.exists) {
        makeEmptyImage(place.format, archive.internalName, image.old.disk);
        // The new empty image is parsed at once because the replacement below needs a catalogue
        // that matches the bytes.
        const ImageCheck empty =
            readImage(image.old.disk.content(), place.format, image.old.catalogue);
        VORLAK_ASSERT(empty.status == ImageStatus::Valid);
        (void)empty;
    }
    // A precondition: the caller has to rule out a name clash before asking for the layout.
    VORLAK_ASSERT(!imageHoldsAnotherArchive(image, archive.internalName));
    VolumeList volumes;
    const std::size_t count = layoutVolumes(archive, volumes);
    // For a new archive the list of entries to replace is empty. The result goes to image.fresh in
    // memory, so NoRoom leaves the image file as it was.
    result.room = replaceDiskFiles(image.old.disk, image.old.catalogue,
                                   std::span(image.volumes.entries.data(), image.volumes.count),
                                   std::span(volumes.data(), count), image.fresh);
    if (!result.room.fits) result.outcome = ImageWriteOutcome::NoRoom;
    return result;
}

ImageWriteResult keepArchiveInImage(ImageArchive& image) {
    VORLAK_ASSERT(image.exists);
    const ImageWriteResult result = checkImageUnchanged(image);
    if (result.outcome != ImageWriteOutcome::Written) return result;
    // size tells how much of the buffer counts, so it has to be set along with the bytes copied
    // below.
    image.fresh.size = image.old.disk.size;
    std::ranges::copy(image.old.disk.content(), image.fresh.bytes.begin());
    return result;
}

// Relies on the layout or keep step having compared the file with image.old; its content is not
// looked at again here.
ImageWriteResult commitImage(ImageArchive& image, const DiskBytes& bytes) {
    ImageWriteResult result;
    ReplacementSet set;
    File file;
    // The image is followed through a link only when it is there already: a new one is created.
    if (!beginReplacement(set, image.place.image.data(), file, image.exists)) {
        result.outcome = ImageWriteOutcome::CantCreate;
        return result;
    }
    // A short write and a failed sync both count as failure. The sync comes before the commit, so
    // that a crash cannot leave the image's name on data that never reached the disk.
    const bool written =
        writeBytes(file, bytes.bytes.data(), bytes.size) == bytes.size && syncFile(file);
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

ImageWriteResult writeArchiveToImage(ImageArchive& image, const ArchiveState& archive) {
    const ImageWriteResult laid = layoutArchiveInImage(image, archive);
    if (laid.outcome != ImageWriteOutcome::Written) return laid;
    ImageWriteResult result = commitImage(image, image.fresh);
    // commitImage returns a default room, so the figures from the layout are carried over for the
    // caller.
    result.room = laid.room;
    return result;
}

} // namespace vorlak

/*
 * Lets an archive live as files inside a disk image, reached by a path such as games.trd/tools.
 * The calls build on each other through one ImagePlace: findImagePlace splits the path and sets
 * the image's format and path, openArchiveInImage loads the image into place.old and records the
 * archive's entries in place.archive, and writeArchiveToImage swaps those entries for the new
 * volumes. The changed image is built whole in place.fresh before a file is opened for it.
 */
#include "image/archive_in_image.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is folded, so suffix must be given in lower case. The length is passed in because the
// part to test ends inside the string: for games.TRD/tools it is 9, and the loop compares the
// characters from index 5 on.
bool endsWithNoCase(const char* text, std::size_t length, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (length < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower(text[length - n + i]) != suffix[i]) return false;
    }
    return true;
}

bool readImage(ImagePlace& place) {
    File file;
    if (!openForReading(file, place.path.data())) return false;
    std::uint64_t size = 0;
    bool read = fileSize(file, size);
    if (read) {
        // One byte more than fits tells a too long image apart.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, place.old.bytes.size()));
        place.old.size = readBytes(file, place.old.bytes.data(), wanted);
        read = place.old.size == wanted;
        if (size > place.old.bytes.size()) place.old.size = place.old.bytes.size() + 1;
    }
    closeFile(file);
    return read;
}

} // namespace

bool findImagePlace(const char* typed, ImagePlace& place) {
    const std::size_t prefix = directoryPrefixLength(typed);
    if (prefix < 2) return false; // no directory part, or only "/"
    const char* inner = typed + prefix;
    if (inner[0] == '\0' || std::strcmp(inner, ".") == 0 || std::strcmp(inner, "..") == 0)
        return false;
    const std::size_t length = prefix - 1; // without the '/'
    if (length > MaxPathLength) return false;
    if (endsWithNoCase(typed, length, ".trd")) {
        place.format = DiskFormat::Trd;
    } else if (endsWithNoCase(typed, length, ".scl")) {
        place.format = DiskFormat::Scl;
    } else {
        return false;
    }
    std::memcpy(place.path.data(), typed, length);
    place.path[length] = '\0';
    // A missing image is accepted because writeArchiveToImage can create it. A directory with such
    // a name is refused, though format and path are already filled in by then.
    const PathKind kind = inspectPath(place.path.data()).kind;
    return kind == PathKind::Regular || kind == PathKind::Missing;
}

ImageOpenResult openArchiveInImage(ImagePlace& place, ArchiveState& archive,
                                   std::span<std::uint8_t> readBuffer) {
    ImageOpenResult result;
    // Cleared before the first return, so that a new or failed open leaves no entries for
    // writeArchiveToImage to remove.
    place.archive.count = 0;
    if (!settleArchiveName(archive)) {
        result.archive.outcome = OpenOutcome::Failed;
        result.archive.error = ErrorCode::CantOpenArchive;
        result.archive.volume = archive.name;
        return result;
    }
    archive.mode = VolumeMode::None;
    // Kept in place because writeArchiveToImage decides by it whether place.old holds an image or
    // has to be made.
    place.exists = inspectPath(place.path.data()).kind != PathKind::Missing;
    if (!place.exists) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    if (!readImage(place)) {
        result.outcome = ImageOpenOutcome::CantRead;
        return result;
    }
    result.check = checkDiskImage(place.format, place.old);
    if (result.check != DiskCheck::Valid) {
        result.outcome = ImageOpenOutcome::Damaged;
        return result;
    }
    findDiskArchive(place.format, place.old, archive.internalName, place.archive);
    if (place.archive.count == 0) {
        result.archive.outcome = OpenOutcome::New;
        return result;
    }
    archive.mode = place.archive.series ? VolumeMode::Multi : VolumeMode::Single;
    result.archive = loadArchiveVolumes(
        archive, std::span(place.archive.volumes.data(), place.archive.count), readBuffer);
    return result;
}

ImageWriteResult writeArchiveToImage(ImagePlace& place, const ArchiveState& archive) {
    ImageWriteResult result;
    // Nothing was read into place.old for a missing image, so an empty one is made there and both
    // cases go on alike.
    if (!place.exists) makeEmptyImage(place.format, archive.internalName, place.old);
    const std::span<const std::size_t> removed(place.archive.entries.data(), place.archive.count);
    if (place.archive.count == 0) {
        // A new archive never shares its name with one already there: the next run would find
        // the first of the two.
        DiskArchive other;
        findDiskArchive(place.format, place.old, archive.internalName, other);
        if (other.count != 0) {
            result.outcome = ImageWriteOutcome::NameTaken;
            return result;
        }
    }

    VolumeList volumes;
    const std::size_t count = layoutVolumes(archive, volumes);
    result.room = replaceDiskFiles(place.format, place.old, removed,
                                   std::span(volumes.data(), count), place.fresh);
    // Tested before beginReplacement, so an archive that does not fit leaves no file to undo.
    if (!result.room.fits) {
        result.outcome = ImageWriteOutcome::NoRoom;
        return result;
    }

    ReplacementSet set;
    File file;
    if (!beginReplacement(set, place.path.data(), file)) {
        result.outcome = ImageWriteOutcome::CantCreate;
        return result;
    }
    // A short write skips the sync and counts as a failure, just as a failed sync does. The file
    // is closed before the set is discarded or committed.
    const bool written =
        writeBytes(file, place.fresh.bytes.data(), place.fresh.size) == place.fresh.size &&
        syncFile(file);
    closeFile(file);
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

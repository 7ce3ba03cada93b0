// An archive whose volumes are files in a TR-DOS disk image: the name disks/games.trd/GAMES
// places the archive GAMES in the image disks/games.trd. The image is read whole, the archive
// loaded from it with the checks volume files get, and the image replaced whole.
#pragma once

#include <cstdint>
#include <span>

#include "archive/archive_loader.h"
#include "archive/archive_state.h"
#include "image/image_archives.h"
#include "image/image_update.h"
#include "store/image_file.h"
#include "store/image_place.h"

namespace vorlak {

struct ImageArchive {
    ImagePlace place;     // the image file (findImagePlace)
    bool exists = false;  // the image file was there and has been read
    LoadedImage old;      // the image as read
    DiskBytes fresh;      // the image as it is written back
    ImageVolumes volumes; // the loaded archive's entries in the catalogue
    VolumeList files;     // ... as volume files
};

enum class ImageOpenOutcome : std::uint8_t {
    Opened,       // archive says how opening the archive in the image went
    CantRead,     // the image file could not be read
    Damaged,      // the image is not a usable image: check says why
    SeveralNames, // no archive has the name as typed, several differ from it only in case:
                  // inOtherCase lists them (image.old holds the catalogue)
};

struct [[nodiscard]] ImageOpenResult {
    ImageOpenOutcome outcome = ImageOpenOutcome::Opened;
    int error = 0; // CantRead: the failing call's errno (0: none told)
    ImageCheck check;
    OpenResult archive;
    ImageArchiveList inOtherCase;
};

// Settles archive.name (its volumes are then named image/NAME.$V, image/NAME.$V0, ... in
// messages), reads and checks the image when it exists, and loads the archive of the internal
// name the typed name gives, when the image holds one, into archive.image. A name typed in
// another case than it is stored finds the archive when it finds only one.
[[nodiscard]] ImageOpenResult openArchiveInImage(ImageArchive& image, ArchiveState& archive,
                                                 std::span<std::uint8_t> readBuffer);

// True when a new archive named name would share its name with an archive the image already
// holds (-name can lead there); the next run would find the first of the two.
[[nodiscard]] bool imageHoldsAnotherArchive(const ImageArchive& image, const InternalName& name);

enum class ImageWriteOutcome : std::uint8_t {
    Written,    // the image holds the archive's new volumes
    NoRoom,     // they do not fit: room says what is needed and free; the image is untouched
    Changed,    // the image file changed (or came or went) since it was read; it is left alone
    CantReread, // the image file could not be read again to make sure of that: error says why
    CantCreate, // the image could not be created, replaced or put in place
    WriteError, // writing it failed or came up short
};

struct [[nodiscard]] ImageWriteResult {
    ImageWriteOutcome outcome = ImageWriteOutcome::Written;
    int error = 0; // CantReread: the failing call's errno (0: none told)
    DiskRoom room;
};

// Replaces the loaded archive's volume files in the image (or creates the image) by the
// volumes of archive.image, and replaces the image file all together or not at all.
[[nodiscard]] ImageWriteResult writeArchiveToImage(ImageArchive& image,
                                                   const ArchiveState& archive);

// writeArchiveToImage in two steps, for a run that changes more of the image before it is
// written: the image with the new volumes built in image.fresh (Written: nothing was written
// yet), then bytes (image.fresh, or what was made from it) written in place of the image file.
[[nodiscard]] ImageWriteResult layoutArchiveInImage(ImageArchive& image,
                                                    const ArchiveState& archive);
[[nodiscard]] ImageWriteResult commitImage(ImageArchive& image, const DiskBytes& bytes);

// As layoutArchiveInImage for an archive left as it was: image.fresh becomes the image as read,
// once the image file is seen unchanged. The image must exist.
[[nodiscard]] ImageWriteResult keepArchiveInImage(ImageArchive& image);

} // namespace vorlak

// Archives stored in TR-DOS disk images. "disk.trd" names the image's only archive and
// "disk.trd/NAME" the archive whose internal name NAME gives (as vorlak names one it writes
// there); further images given right after it carry the rest of a series, each continuing with
// the "********" volumes its catalogue begins with. An image that holds no archive but begins
// with such volumes may come first: the series then lacks its first disk or disks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "image/image_archives.h"
#include "image/image_reader.h"
#include "recover/recovery.h"
#include "recover/volume_set.h"
#include "store/image_file.h"
#include "store/image_place.h"

namespace vorlak {

enum class ImageGather : std::uint8_t {
    Gathered,  // set holds the archive's volumes; report the problems met on the way
    Failed,    // image, the last one given, could not be read or is unusable: why says why
    NoArchive, // image holds no archive of that name, or several and none was named
};

struct [[nodiscard]] ImageGatherResult {
    ImageGather outcome = ImageGather::Gathered;
    const char* image = nullptr; // Failed, NoArchive: the image concerned
    ImageTrouble why;            // Failed: what is wrong with it
    ImageArchiveList archives;   // NoArchive: the archives it holds (buffer has its catalogue)
    bool inOtherCase = false;    // NoArchive: archives lists those whose names differ from the
                                 // one asked for only in case
    // Gathered: the images the volumes came from, in order.
    std::array<const char*, MaxVolumes> used{};
    std::size_t usedCount = 0;
};

// Reads the images in order and puts the archive's volume files into set, named in messages
// as image/FILE; archive.name becomes image/NAME and archive.internalName the archive's name.
// An image that is not there or cannot be read, followed by one that can, is a lost disk: a
// warning, and its volumes are missing ones.
ImageGatherResult gatherImageVolumes(const ImagePlace& place,
                                     std::span<const char* const> moreImages, LoadedImage& buffer,
                                     VolumeSet& set, ArchiveState& archive, RecoveryReport& report);

} // namespace vorlak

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
#include "image/image_reader.h"
#include "recovery.h"
#include "store/image_file.h"
#include "store/image_place.h"
#include "volume_set.h"

namespace vorlak {

enum class ImageGather : std::uint8_t {
    Gathered,  // set holds the archive's volumes; report the problems met on the way
    Failed,    // an image could not be read or is unusable; message says why
    NoArchive, // no archive of that name, or several and none named: message lists them
};

struct [[nodiscard]] ImageGatherResult {
    ImageGather outcome = ImageGather::Gathered;
    std::array<char, MaxPathLength + 2400> message{};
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

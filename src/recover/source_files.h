// The files a loaded archive was read from, for the listing's heading and for keeping them
// safe from extraction.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "archive/archive_image.h"
#include "platform/file_identity.h"
#include "recover/volume_set.h"

namespace vorlak {

struct ArchiveFiles {
    bool images = false;                        // names are disk images, not volume files
    std::array<PathBuffer, MaxVolumes> names{}; // in the order of the series
    std::size_t count = 0;
    // What stands under each file read and what it leads to: writing over either would
    // destroy a part of the archive.
    std::array<FileIdentity, 4 * MaxVolumes> identities{};
    std::size_t identityCount = 0;
};

// The host files of set that were read: named in the order of their names (B.$V alone, or
// the volumes of a series that are there, wherever the walk placed them), a file behind the
// volume that ends the content left out of the names and still kept safe.
void findArchiveFiles(const VolumeSet& set, ArchiveFiles& files);

// The disk images an archive was read from, in the order given (used), every image given (the
// first one and the further disks) kept safe.
void findImageFiles(const char* first, std::span<const char* const> more,
                    std::span<const char* const> used, ArchiveFiles& files);

} // namespace vorlak

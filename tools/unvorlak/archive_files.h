// The files a loaded archive was read from, for the listing's heading and for keeping them
// safe from extraction.
#pragma once

#include <array>
#include <cstddef>

#include "archive/archive_image.h"
#include "archive/archive_state.h"
#include "platform/file_identity.h"

namespace vorlak {

struct ArchiveFiles {
    std::array<PathBuffer, MaxVolumes> names{}; // in volume order
    std::size_t count = 0;
    // What stands under each name and what it leads to: writing over either would destroy
    // a part of the archive.
    std::array<FileIdentity, 2 * MaxVolumes> identities{};
    std::size_t identityCount = 0;
};

// The files of an archive that was loaded whole: B.$V alone, or volume 0 of a series and as
// many further volumes as its content fills (each full but the last).
void findArchiveFiles(const ArchiveState& archive, ArchiveFiles& files);

} // namespace vorlak

// Where the archive named on unvorlak's command line is: in volume files of a host folder, or
// in disk images, and which of the arguments after it are the further disks of its series.
// Worked out once, before anything is read; the arguments themselves are left as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "recover/image_source.h"

namespace vorlak {

enum class ArchiveSourceKind : std::uint8_t {
    HostFiles,     // B.$V, or B.$V0 to B.$V9, in a folder
    OneImage,      // a .trd or .scl image ("disk.trd" or "disk.trd/NAME") and no further disk
    SeveralImages, // such an image, and the disks of the series right after it
    LostFirstDisk, // an image name where no image is, before disks of which one is there
};

struct ArchiveSource {
    ArchiveSourceKind kind = ArchiveSourceKind::HostFiles;
    ImagePlace place;           // in images: the first disk, and the archive named in it
    std::size_t moreImages = 0; // in images: the arguments after the archive that are disks
};

// Classifies the archive typed, given the arguments that follow it. In images, the further
// disks are the arguments right after it whose names end in .trd or .scl (no entry name ends
// so); the rest are names of entries.
[[nodiscard]] ArchiveSource classifyArchive(const char* typed,
                                            std::span<const char* const> following);

[[nodiscard]] inline bool inImages(const ArchiveSource& source) {
    return source.kind != ArchiveSourceKind::HostFiles;
}

} // namespace vorlak

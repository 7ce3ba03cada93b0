// Changing TR-DOS disk images in memory: an empty image to start from, and an archive's volume
// files replaced by new ones while every other file stays where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "archive/volume_layout.h"
#include "image/image_reader.h"

namespace vorlak {

// An empty image: an 80-track two-sided .trd labelled label, or an .scl without files.
void makeEmptyImage(ImageFormat format, const InternalName& label, DiskBytes& image);

// What an update needs and what the image has.
struct DiskRoom {
    bool fits = false;
    std::uint32_t sectorsNeeded = 0;
    std::uint32_t sectorsFree = 0;
    std::size_t entriesNeeded = 0;
    std::size_t entriesFree = 0;
};

// Writes to result the image old (catalogue: its valid catalogue) with the entries at the
// indexes in removed taken out and files appended behind the last file. In a .trd the removed
// entries are marked deleted and keep their sectors, except those that end the catalogue and
// the disk's files: as TR-DOS does with the last file deleted, their entries go and their
// sectors are free again. The files take the sectors from the first free one on, and the
// system sector counts them; no other byte changes, and a disk cut short after its last track
// comes back whole. In an .scl the removed files are dropped and the rest
// keep their order. When the files do not fit, result is left alone.
[[nodiscard]] DiskRoom replaceDiskFiles(const DiskBytes& old, const ImageCatalogue& catalogue,
                                        std::span<const std::uint8_t> removed,
                                        std::span<const MemoryVolume> files, DiskBytes& result);

} // namespace vorlak

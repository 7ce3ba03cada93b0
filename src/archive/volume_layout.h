// The archive's volume files as bytes in memory: a Hobeta header and the data sectors of each,
// for places that hold volumes other than as files of their own (a disk image).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "archive/archive_mark.h"
#include "archive/archive_state.h"
#include "archive/hobeta_header.h"

namespace vorlak {

// One volume file: its header and its data, header.sectors x 256 bytes.
struct MemoryVolume {
    HobetaHeader header{};
    std::span<const std::uint8_t> data;
    // The size of the file these bytes were read from, when they are not all of it (a file
    // shorter than a header, or longer than a volume): the loader's checks see this size.
    std::optional<std::uint64_t> fileSize{};
};

using VolumeList = std::array<MemoryVolume, MaxVolumes>;

// Cuts the image's content (at least one byte) as the volume writer does: the one file below
// 65280 bytes, volumes of 65280 otherwise, the first named with the internal name and the
// others "********", each with the archive mark, its length and sealed. The data are spans of
// archive.image. Returns the number of volumes.
[[nodiscard]] std::size_t layoutVolumes(const ArchiveState& archive, VolumeList& volumes);

} // namespace vorlak

// The files an archive is made of, gathered before anything is made of their content: the
// one-file archive, or volumes 0 to 9 of a series, each with the name that messages give it,
// its header and its data. Nothing is checked here; recovery.h says what the bytes are worth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_image.h"
#include "archive/archive_state.h"
#include "archive/hobeta_header.h"
#include "archive/volume_layout.h"

namespace vorlak {

struct VolumeFile {
    bool present = false;      // found, and its bytes were read
    bool unreadable = false;   // found, but it could not be opened or read
    bool cutWhileRead = false; // unreadable: fewer bytes arrived than its size promised
    bool gapReported = false;  // absent, and already reported (images that begin later)
    bool behindEnd = false;    // there, but behind the volume that ends the content: not read
    std::uint8_t place = 0;    // where it was found: it keeps this when the walk reorders
    PathBuffer label{};        // the file's name in messages
    HobetaHeader header{};
    std::size_t headerBytes = 0; // of the 17 header bytes, how many the file has
    std::uint64_t dataBytes = 0; // the file's bytes after the header, however many
};

struct VolumeSet {
    bool series = false;   // false: the one-file archive, in place 0
    std::size_t count = 0; // places in use: 1 for the one-file archive, 10 for a series
    std::array<VolumeFile, MaxVolumes> files{};
    // Place k holds the first 65280 data bytes of file k, as far as the file has them.
    std::array<std::uint8_t, ArchiveCapacity> data{};
};

[[nodiscard]] inline std::uint8_t* volumeData(VolumeSet& set, std::size_t k) {
    return set.data.data() + k * VolumeCapacity;
}
[[nodiscard]] inline const std::uint8_t* volumeData(const VolumeSet& set, std::size_t k) {
    return set.data.data() + k * VolumeCapacity;
}

// Empties the set (the data bytes are left as they are: only what a file delivered counts).
void clearVolumeSet(VolumeSet& set);

// Reads the host files of the archive whose settled name archive.name holds: B.$V when it
// exists, otherwise every one of B.$V0 to B.$V9 that exists. False when none of them exists.
[[nodiscard]] bool gatherHostVolumes(const ArchiveState& archive, VolumeSet& set);

// The files of the set as the loader takes volumes held in memory (archive/volume_layout.h),
// from place 0 up to the first one that was not read: what the loader makes of the files,
// without reading them again. Returns how many.
[[nodiscard]] std::size_t loaderVolumes(const VolumeSet& set, VolumeList& volumes);

// Fills in one file of the set from bytes held elsewhere (a file inside a disk image): its
// header and as much of its data as the place holds.
void putVolumeBytes(VolumeSet& set, std::size_t k, const char* label, const HobetaHeader& header,
                    const std::uint8_t* data, std::size_t dataBytes);

} // namespace vorlak

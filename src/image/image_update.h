// Changing TR-DOS disk images in memory: finding an archive's volume files in a catalogue,
// making an empty image, and replacing the volumes of an archive by new ones while every other
// file stays where it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "archive/volume_layout.h"

namespace vorlak {

enum class DiskFormat : std::uint8_t { Trd, Scl };

constexpr std::size_t DiskCatalogueEntries = 128;
constexpr std::size_t DiskImageCapacity = 655360; // 80 tracks, two sides: the largest of both

// The bytes of one image file.
struct DiskBytes {
    std::array<std::uint8_t, DiskImageCapacity> bytes{};
    std::size_t size = 0;
};

// What is wrong with an image that cannot be taken as one; a text for the user.
enum class DiskCheck : std::uint8_t {
    Valid,
    TooLarge,         // longer than any image of its format
    BadSignature,     // .scl: no "SINCLAIR"
    BadSize,          // the sizes the image states do not match its length
    BadChecksum,      // .scl: the sum at the end is wrong
    UnknownDiskType,  // .trd: the system sector names no known geometry
    OutsideImage,     // .trd: a file or the free pointer lies outside the disk or the bytes
    BadCatalogueSize, // .trd: the file count or the catalogue's end disagree
};

[[nodiscard]] const char* diskCheckText(DiskCheck check);

// Checks image for the things an update relies on.
[[nodiscard]] DiskCheck checkDiskImage(DiskFormat format, const DiskBytes& image);

// An archive's volume files in a checked image: the catalogue indices of the one file or of
// volumes 0, 1, ... and each as a volume file with its header rebuilt from the catalogue.
struct DiskArchive {
    std::array<std::size_t, MaxVolumes> entries{};
    VolumeList volumes{};
    std::size_t count = 0; // 0: the image holds no archive of that name
    bool series = false;   // the first volume is full, so volumes follow it
};

// Finds the archive named name: the first file of type 'V' with start bytes "RK" and that
// name, then, while the volume before is full, each "********" file so marked that follows it
// (deleted entries are passed over), up to ten volumes in all.
void findDiskArchive(DiskFormat format, const DiskBytes& image, const InternalName& name,
                     DiskArchive& found);

// An empty image: an 80-track two-sided .trd labelled label, or an .scl without files.
void makeEmptyImage(DiskFormat format, const InternalName& label, DiskBytes& image);

// What an update needs and what the image has.
struct DiskRoom {
    bool fits = false;
    std::uint32_t sectorsNeeded = 0;
    std::uint32_t sectorsFree = 0;
    std::size_t entriesNeeded = 0;
    std::size_t entriesFree = 0;
};

// Writes to result the checked image old with the files at the catalogue indices in removed
// taken out (.trd: marked deleted, their sectors stay taken; .scl: dropped) and the files
// appended after the last one (.trd: from the first free sector on, the system sector
// updated). When they do not fit, result is left alone.
[[nodiscard]] DiskRoom replaceDiskFiles(DiskFormat format, const DiskBytes& old,
                                        std::span<const std::size_t> removed,
                                        std::span<const MemoryVolume> files, DiskBytes& result);

} // namespace vorlak

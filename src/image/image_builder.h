// TR-DOS disk images built in memory: an 80-track double-sided .trd, or an .scl file list.
// Both take the same files in the same order; the caller fills each file's sectors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/entry_fields.h"
#include "archive/hobeta_header.h"
#include "image/image_reader.h"

namespace vorlak {

struct DiskImage {
    ImageFormat format = ImageFormat::Trd;
    std::size_t fileCount = 0;     // files added so far
    std::size_t plannedFiles = 0;  // .scl: files announced up front, which places the data
    std::uint32_t usedSectors = 0; // data sectors taken so far
    DiskBytes disk;                // the image of either format
};

// Why files do not fit on one disk.
enum class DiskFit : std::uint8_t { Fits, TooManyFiles, TooManySectors };

[[nodiscard]] DiskFit checkDiskFit(std::size_t files, std::uint64_t sectors);

// Starts an empty image for fileCount files (at most DiskMaxFiles); the label is used by .trd.
void beginDiskImage(DiskImage& image, ImageFormat format, std::size_t fileCount,
                    const std::array<std::uint8_t, HobetaNameSize>& label);

// Adds the catalogue entry of the next file and returns its data area, fields.sectors x 256
// bytes, for the caller to fill. The files must fit (checkDiskFit) and be the announced count.
[[nodiscard]] std::span<std::uint8_t> addDiskFile(DiskImage& image, const HobetaFields& fields);

// Completes the system sector (.trd) or the checksum (.scl) and returns the image's bytes.
[[nodiscard]] std::span<const std::uint8_t> finishDiskImage(DiskImage& image);

} // namespace vorlak

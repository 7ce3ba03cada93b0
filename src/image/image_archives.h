// Finding archives among the files of a disk image. The one-file archive or volume 0 of a
// series is a file of type 'V' whose start field holds "RK" and whose name is the archive's
// internal name; volumes 1 to 9 are the files named "********" with the same mark that follow
// it in catalogue order (deleted entries passed over; any other file ends the series).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_image.h"
#include "archive/archive_mark.h"
#include "image/image_reader.h"

namespace vorlak {

// Entry indexes into ImageCatalogue::entries.
struct ImageArchiveList {
    std::array<std::uint8_t, DiskMaxFiles> entries{};
    std::size_t count = 0;
};

constexpr std::size_t ImageMaxVolumes = MaxVolumes;
struct ImageVolumes {
    std::array<std::uint8_t, ImageMaxVolumes> entries{};
    std::size_t count = 0; // 0: no such archive
};

// True for a live entry that carries the archive mark (type 'V', start "RK").
[[nodiscard]] bool isImageArchiveFile(const ImageEntry& entry);

// The volume-0 entries of every archive the image holds, in catalogue order; their names are
// the internal names (the same name may stand twice).
[[nodiscard]] ImageArchiveList imageArchives(const ImageCatalogue& catalogue);

// The volumes of the first archive named name (8 bytes, space-padded): volume 0 and its
// followers. None for the followers' name.
[[nodiscard]] ImageVolumes
imageArchiveVolumes(const ImageCatalogue& catalogue,
                    const std::array<std::uint8_t, HobetaNameSize>& name);

// True when two names differ at most in the case of their ASCII letters.
[[nodiscard]] bool sameNameButCase(const std::array<std::uint8_t, HobetaNameSize>& a,
                                   const std::array<std::uint8_t, HobetaNameSize>& b);

// The archive a typed name names: the first one stored under exactly that name, or else the
// one whose name differs from it only in the case of its letters. Nothing is guessed between
// several names of that kind: volumes is then empty and inOtherCase lists the first archive
// under each of them.
struct ImageArchiveMatch {
    ImageVolumes volumes;         // count 0: no archive chosen
    ImageArchiveList inOtherCase; // the archives whose names differ from name only in case
};
[[nodiscard]] ImageArchiveMatch
matchImageArchive(const ImageCatalogue& catalogue,
                  const std::array<std::uint8_t, HobetaNameSize>& name);

// "GAMES, TOOLS": the names of the archives listed, as typed after "image/", ", " between
// them, cut at the size of text and zero-terminated.
void imageArchiveNames(const ImageCatalogue& catalogue, const ImageArchiveList& list,
                       std::span<char> text);

// The followers that open an image, for a series continued from the disk before: the
// "********" files with the mark from the first live entry on. Their count may be 0.
[[nodiscard]] ImageVolumes imageContinuationVolumes(const ImageCatalogue& catalogue);

// The volumes found make a series when there are several, or when the only one is full: the
// volume writer fills a file to the brim only as volume 0 of a series.
[[nodiscard]] bool imageVolumesFormSeries(const ImageCatalogue& catalogue,
                                          const ImageVolumes& volumes);

} // namespace vorlak

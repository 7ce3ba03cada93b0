// Opening an archive by the name typed on the command line, and loading its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "archive/error_code.h"
#include "archive/volume_reader.h"

namespace vorlak {

enum class OpenOutcome : std::uint8_t {
    Loaded, // an existing archive was read into the image
    New,    // no archive of that name exists
    Failed, // the archive could not be loaded: error, and volume names the file concerned
};

// What openArchive came to. Nothing is printed while an archive is opened; the program that
// opened it reports the outcome.
struct [[nodiscard]] OpenResult {
    OpenOutcome outcome = OpenOutcome::New;
    ErrorCode error{}; // when Failed
    // The first volume passed its checks, so internalName holds the name stored in it: true
    // whenever the archive was loaded, and for a failure in a later volume or in the content.
    bool firstVolumeValid = false;
    PathBuffer volume{}; // when Failed: the file name of the volume that was opened or read
};

// The scratch space a load reads entry data through: an entry's data that needs more fails the
// load as too long.
constexpr std::size_t LoaderBufferSize = 65536;

// Settles archive.name (see ArchiveState), mode and internalName, and for an existing archive
// validates its volumes and appends every entry to archive.image. readBuffer (LoaderBufferSize
// bytes) is scratch space for entry data. No volume is open when it returns.
[[nodiscard]] OpenResult openArchive(ArchiveState& archive, std::span<std::uint8_t> readBuffer);

// Loads an archive whose volume files are held in memory (at least one), with the same checks
// as files get. archive.name must be settled (volumeFileName names each volume in a failure)
// and archive.mode say the form, Single or Multi.
[[nodiscard]] OpenResult loadArchiveVolumes(ArchiveState& archive,
                                            std::span<const MemoryVolume> volumes,
                                            std::span<std::uint8_t> readBuffer);

} // namespace vorlak

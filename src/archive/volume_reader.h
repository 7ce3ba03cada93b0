// Reading the archive's content across its volumes: each volume is opened and validated when
// the content reaches it, one at a time, and entries may run on from a full volume into the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "archive/error_code.h"
#include "archive/hobeta_header.h"
#include "archive/volume_layout.h"
#include "platform/file.h"

namespace vorlak {

// The state of one load; lives for one openArchive.
struct VolumeReader {
    ArchiveState& archive;
    // When not empty, the volumes are these instead of files (the one file, or volumes 0, 1,
    // ... of a series: a disk image's, each header rebuilt from its catalogue entry); volumes
    // past its end do not exist.
    std::span<const MemoryVolume> memory{};
    File volume{};                  // the open volume, if any
    std::size_t memoryIndex = 0;    // the volume of memory being read ...
    std::size_t memoryOffset = 0;   // ... and the position in it, header included
    bool started = false;           // the first volume has been opened (or tried)
    bool firstVolumeValid = false;  // the first volume passed its checks and named the archive
    std::uint8_t volumeIndex = 0;   // series: the number of the next volume to open, 0 to 10
    std::uint16_t volumeLength = 0; // length field of the current volume's header
    std::uint16_t bytesLeft = 0;    // content bytes of the current volume not yet read
    PathBuffer volumeName{};        // the volume being opened or read: the one a failure concerns
};

enum class ReadStatus : std::uint8_t {
    Done,   // readArchive: all n bytes were read; openNextVolume: the volume is open and valid
    Ended,  // readArchive only: the content had ended before the first of them
    Failed, // the load cannot go on, for the reason in error; volumeName is the volume concerned
};

struct [[nodiscard]] ReadResult {
    ReadStatus status = ReadStatus::Done;
    ErrorCode error{}; // when Failed
};

// Reads the next n bytes of the content into destination, opening volumes as needed: the
// first one on the first call, and the next one of a series when a full volume is exhausted.
// Done: all n bytes were read. Ended: the content had ended before the first of them (no next
// volume stands behind the last one read). Failed: UnexpectedEnd when the content ends inside
// the n bytes, MissingVolume when the volume it goes on in is not there, otherwise the check
// that the volume opened failed; volumeName names the volume concerned.
[[nodiscard]] ReadResult readArchive(VolumeReader& reader, std::uint8_t* destination,
                                     std::size_t n);

// Closes the current volume, then opens and validates the next one (the one-file archive, or
// the volume with the digit volumeIndex): Done or Failed. The first volume's header gives
// archive.internalName.
[[nodiscard]] ReadResult openNextVolume(VolumeReader& reader);

// Closes the current volume, if one is open.
void closeVolume(VolumeReader& reader);

} // namespace vorlak

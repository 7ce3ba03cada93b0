// Reading the archive's content across its volumes: each volume is opened and validated when
// the content reaches it, one at a time, and entries may run on from a full volume into the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/archive_state.h"
#include "platform/file.h"

namespace vorlak {

// The state of one load; lives for one openArchive.
struct VolumeReader {
    ArchiveState& archive;
    File volume{};                  // the open volume, if any
    bool started = false;           // the first volume has been opened (or tried)
    std::uint8_t volumeIndex = 0;   // series: the number of the next volume to open, 0 to 10
    std::uint16_t volumeLength = 0; // length field of the current volume's header
    std::uint16_t bytesLeft = 0;    // content bytes of the current volume not yet read
};

// Results of readArchive besides an ErrorCode value (1 to 6).
constexpr int ReadComplete = -1; // all n bytes were read
constexpr int ReadEnded = 0;     // the content had ended before the first of them

// Reads the next n bytes of the content into destination, opening volumes as needed.
[[nodiscard]] int readArchive(VolumeReader& reader, std::uint8_t* destination, std::size_t n);

// Closes the current volume, then opens and validates the next one (the one-file archive, or
// the volume with the digit volumeIndex). Returns 0 or an ErrorCode value; archive.name then
// holds the name of the volume concerned.
[[nodiscard]] int openNextVolume(VolumeReader& reader);

// Closes the current volume, if one is open.
void closeVolume(VolumeReader& reader);

} // namespace vorlak

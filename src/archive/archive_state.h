// What a run knows about its archive: the content in memory, the file name, its form and
// its internal name. One instance for the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_image.h"
#include "platform/path_limits.h"

namespace vorlak {

// The form of the archive on disk.
enum class VolumeMode : std::uint8_t {
    None,   // no archive of that name exists yet
    Single, // one file B.$V
    Multi,  // a series B.$V0 .. B.$V9
};

constexpr std::size_t InternalNameSize = 8;
using InternalName = std::array<std::uint8_t, InternalNameSize>; // space-padded, bytes as stored

// A file name of this host, zero-terminated.
using PathBuffer = std::array<char, MaxPathLength + 1>;

// Characters the loader may append to the typed name: ".$V" and a volume digit.
constexpr std::size_t ArchiveNameSuffixRoom = 4;

struct ArchiveState {
    ArchiveImage image;
    // The archive's file name, zero-terminated: the name as typed until openArchive settles it
    // as the name of the one-file form, B.$V (the letter V in the case typed). From then on it
    // stays as it is; volumeFileName gives the name of each file of the archive.
    PathBuffer name{};
    std::size_t nameLength = 0;
    VolumeMode mode = VolumeMode::None;
    InternalName internalName{};
    std::uint32_t loadedSize = 0; // content bytes openArchive read from the files on disk
};

// Sets the typed name. False when it, with the suffix the loader may append, would not fit a
// path of this host; nothing is changed then.
[[nodiscard]] bool setArchiveName(ArchiveState& archive, const char* typed);

} // namespace vorlak

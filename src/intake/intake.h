// Turning file patterns into archive entries.
#pragma once

#include <array>
#include <cstdint>

#include "archive/archive_image.h"
#include "archive/archive_loader.h"
#include "archive/entry_header.h"
#include "intake/intake_options.h"

namespace vorlak {

struct Imploder;
struct PatternListings; // intake/pattern_listings.h
struct FileIdentity;    // platform/file_identity.h

enum class IntakeStatus : int { Added = 0, Skipped = 1, ImageFull = -1 };

constexpr std::size_t InputBufferSize = 65536;
static_assert(InputBufferSize >= LoaderBufferSize, "the loader reads through the input buffer");

// The fixed buffers of the entry in progress. The input buffer is free while an archive is
// loaded, so the loader reads through it too.
struct EntryBuffers {
    std::array<std::uint8_t, InputBufferSize> input{};
    std::array<std::uint8_t, VolumeCapacity> packed{};
    std::array<std::uint8_t, EntryHeaderSize> pendingHeader{};
};

struct IntakeContext {
    ArchiveImage& image;
    const IntakeOptions& options;
    Imploder& engine;
    EntryBuffers& buffers;
    PatternListings& listings; // the directories and disk images the run has searched
    // The disk image the archive is written into, when it is: never taken as input itself.
    const FileIdentity* archiveImage = nullptr;
};

// Adds every matching file that is not itself an archive volume. A directory part that names a
// .trd or .scl file (its last component may hold wildcards then) is searched as a folder of
// the image's files, named as Hobeta files; each enters as the Hobeta file it would be. A
// .tap or .tzx file is searched the same way, as a folder of the TR-DOS files it holds. Returns
// ImageFull when a file found the image full (nothing of that file stays in it), otherwise Added.
[[nodiscard]] IntakeStatus addPattern(IntakeContext& context, const char* pattern);

} // namespace vorlak

// Archive files made by hand for the loader and writer tests, and the calls that run the
// loader and the writer on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_loader.h"
#include "archive/archive_state.h"
#include "archive/volume_writer.h"
#include "support/archive_view.h"
#include "support/e2e.h"

namespace vorlak::test {

constexpr std::size_t VolumeBytes = 65280;
constexpr std::size_t VolumeFileBytes = 17 + VolumeBytes;

// Exactly size bytes of entries (size 0 or at least 22), their sizes and data from seed.
std::string entriesOfSize(std::size_t size, std::uint32_t seed);

// Sets the checksum of a Hobeta file (bytes 15, 16) from bytes 0 to 14, after a test changed them.
void resealHobeta(std::string& file);

struct LoadResult {
    OpenResult result{};
    std::unique_ptr<ArchiveState> archive;

    std::string name() const { return archive->name.data(); }
    std::string volume() const { return result.volume.data(); } // the one a failure concerns
    std::string content() const;
    std::string internalName() const;
};

// A fresh archive state with typed as its name, and the 65536-byte read buffer of a run.
std::unique_ptr<ArchiveState> freshArchive(const std::string& typed);

// Runs openArchive for the typed name on a fresh state (or on archive when given).
LoadResult loadArchive(const std::string& typed, std::unique_ptr<ArchiveState> archive = nullptr);

// Appends content to the image (it must fit), then runs writeArchive and returns its result.
WriteResult writeWith(ArchiveState& archive, const std::string& appended);

// What a child process printed and the value its body returned (0..255).
struct ChildRun {
    int status = 0;
    std::string out;
};

// Runs body in a forked child whose files may not grow beyond limit bytes (SIGXFSZ ignored, so
// a write past the limit fails or comes up short).
ChildRun runWithFileSizeLimit(std::uint64_t limit, int (*body)(void*), void* context);

} // namespace vorlak::test

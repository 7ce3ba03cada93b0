// The calls that run the loader and the writer on archives made by hand (support/format_bytes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_loader.h"
#include "archive/archive_state.h"
#include "archive/volume_writer.h"
#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak::test {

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

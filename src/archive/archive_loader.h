// Opening an archive by the name typed on the command line, and loading its entries.
#pragma once

#include <cstdint>
#include <span>

#include "archive/archive_state.h"
#include "archive/error_code.h"

namespace vorlak {

enum class OpenOutcome : std::uint8_t { Loaded, New, Failed };

struct OpenResult {
    OpenOutcome outcome;
    ErrorCode error; // meaningful when outcome is Failed
};

// Completes archive.name, settles mode and internalName, and for an existing archive validates
// its volumes and appends every entry to archive.image. readBuffer (65536 bytes) is scratch
// space for entry data. No volume is open when it returns.
[[nodiscard]] OpenResult openArchive(ArchiveState& archive, std::span<std::uint8_t> readBuffer);

} // namespace vorlak

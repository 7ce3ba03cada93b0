// Writing the archive image back as one Hobeta file or a series of volumes.
#pragma once

#include "archive/archive_state.h"

namespace vorlak {

// Writes the image's content (at least one byte) under the names openArchive settled.
// Returns 0 when every file was written, -1 after printing its fatal message; a failed run
// leaves every file of the previous archive as it was.
[[nodiscard]] int writeArchive(ArchiveState& archive);

} // namespace vorlak

// Writing the archive image back as one Hobeta file or a series of volumes.
#pragma once

#include <cstdint>

#include "archive/archive_state.h"

namespace vorlak {

enum class WriteOutcome : std::uint8_t {
    Written,    // every file of the archive is in place
    CantCreate, // a file could not be created, replaced or put in place
    WriteError, // writing a file failed or came up short
};

// What writeArchive came to. Nothing is printed; the program reports a failure.
struct [[nodiscard]] WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    PathBuffer volume{}; // when failed: the file name concerned
};

// Writes the image's content (at least one byte) under the name openArchive settled, as the
// one file B.$V below 65280 bytes and as volumes B.$V0 on otherwise. A failed write leaves
// every file of the previous archive as it was.
[[nodiscard]] WriteResult writeArchive(const ArchiveState& archive);

} // namespace vorlak

// Writing one finished file into a directory: under a temporary name first, renamed into place
// only when every byte is written, so no half file ever stands under the final name.
#pragma once

#include <cstdint>
#include <span>

#include "platform/directory.h"
#include "platform/file_identity.h"

namespace vorlak {

enum class NewFileOutcome : std::uint8_t {
    Written,   // the file stands under its name
    Exists,    // without replace: something stands under the name; nothing was written
    Protected, // the name stands for one of the files to keep; nothing was written
    Failed,    // it could not be written; nothing is left behind
};

struct [[nodiscard]] NewFileResult {
    NewFileOutcome outcome = NewFileOutcome::Written;
    int error = 0; // when Failed: the errno of the call that failed (0 when none told)
};

// Writes bytes as the file name in directory. Without replace an existing name is left alone;
// with it, it is replaced, unless what stands there is one of the files in keep.
NewFileResult writeNewFile(const Directory& directory, const char* name,
                           std::span<const std::uint8_t> bytes, bool replace,
                           std::span<const FileIdentity> keep = {});

} // namespace vorlak

// Writing one finished file into a directory: under a temporary name first, renamed into place
// only when every byte is written, so no half file ever stands under the final name.
#pragma once

#include <cstdint>
#include <span>

#include "platform/directory.h"

namespace vorlak {

enum class [[nodiscard]] NewFileOutcome : std::uint8_t{
    Written, // the file stands under its name
    Exists,  // without replace: something stands under the name; nothing was written
    Failed,  // it could not be written; nothing is left behind
};

NewFileOutcome writeNewFile(const Directory& directory, const char* name,
                            std::span<const std::uint8_t> bytes, bool replace);

} // namespace vorlak

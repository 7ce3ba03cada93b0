// The plain-file branch: a file without a Hobeta header, cut into pieces of at most splitSize
// bytes, each an entry with a made-up TR-DOS header.
#pragma once

#include <cstdint>

#include "intake/intake.h"
#include "platform/file.h"

namespace vorlak {

// Adds the pieces of the open file (size bytes, read from its first byte on). Stops at the
// first piece that is not Added and returns its status; the caller rolls the file back.
[[nodiscard]] IntakeStatus addPlainFile(IntakeContext& context, File& file, const char* path,
                                        std::uint64_t size);

} // namespace vorlak

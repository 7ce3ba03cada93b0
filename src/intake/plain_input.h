// The plain-file branch: a file without a Hobeta header, cut into pieces of at most splitSize
// bytes, each an entry with a made-up TR-DOS header.
#pragma once

#include <cstdint>

#include "intake/input_source.h"
#include "intake/intake.h"

namespace vorlak {

// Adds the pieces of the input (size bytes, read from its first byte on). Stops at the
// first piece that is not Added and returns its status; the caller rolls the file back.
[[nodiscard]] IntakeStatus addPlainFile(IntakeContext& context, InputSource& source,
                                        const char* path, std::uint64_t size);

} // namespace vorlak

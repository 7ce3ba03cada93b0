// One stretch of an open input file becomes one archive entry, with its console line.
#pragma once

#include <cstdint>

#include "intake/input_source.h"
#include "intake/intake.h"

namespace vorlak {

// Reads count bytes (at most VolumeCapacity) from the source's current position with one read,
// prints the "Adding:" line, packs the data and appends header and data to the image.
// workingHeader holds the 14 TR-DOS bytes: name, type, start, length, sectors.
// Skipped after a failed or short read (nothing appended); ImageFull when the header or the
// data did not fit (the header may stay appended: the caller rolls the file back).
[[nodiscard]] IntakeStatus addEntry(IntakeContext& context, InputSource& source,
                                    const std::uint8_t* workingHeader, std::uint32_t count);

} // namespace vorlak

// ZIP files around our packed streams: an imploded entry's stream has the bit format of ZIP's
// method 6, so with the fixed code sets of its mode sent in front, as ZIP sends its trees, it
// is a ZIP member Info-ZIP unzip decodes. Used by the tests' unzip checks and by the bench's
// cost table; free of the test framework for that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/stream_format.h"

namespace vorlak::test {

struct ZipMember {
    std::string name;
    std::string data;      // as stored in the ZIP file: zipImplodedData, or the bytes themselves
    bool imploded = true;  // method 6, else 0 (stored)
    unsigned flags = 0;    // general-purpose flags: zipImplodeFlags
    std::uint32_t crc = 0; // the standard CRC-32 of the unpacked data
    std::uint32_t unpackedSize = 0;
};

// The code sets of mode, then the stream.
std::string zipImplodedData(const std::string& stream, CompressionMode mode);

// Bit 1 for the 8K window, bit 2 for a literal code set.
unsigned zipImplodeFlags(CompressionMode mode);

// The ZIP file of the members: local headers and data, central directory, end record.
std::string zipFile(const std::vector<ZipMember>& members);

} // namespace vorlak::test

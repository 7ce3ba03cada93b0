// Packed streams checked by a decoder written elsewhere. Our stream has the bit format of ZIP's
// method 6 ("imploded"), so a stream wrapped as a one-entry ZIP file, with the fixed code sets
// of its mode sent in front as ZIP sends its trees, is decoded by Info-ZIP unzip. Its output must
// be the data the stream was made from: anything else is a fault in the packer or the wrapping.
//
// unzip is $VORLAK_UNZIP or the first unzip on PATH. Without it the checks do nothing, unless
// $VORLAK_REQUIRE_UNZIP is 1 (as in CI): then they fail. When $VORLAK_UNZIP_TALLY names a file,
// every stream unzip decodes adds a line to it, so a run can say how many it checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/stream_format.h"
#include "support/e2e.h" // FileMap

namespace vorlak::test {

// The ZIP file of one entry named "data": local header, the code sets of mode, the stream,
// central directory and end record. crc is the standard CRC-32 of the unpacked data.
std::string zipOfStream(const std::string& stream, CompressionMode mode, std::uint32_t unpackedSize,
                        std::uint32_t crc);

// The standard CRC-32 (reflected 0xEDB88320, complemented at both ends), as ZIP headers keep it.
std::uint32_t standardCrc(const std::string& data);

// The unzip program, or "" when there is none.
std::string unzipProgram();

// Checks with gtest assertions that unzip decodes the stream, packed in mode, to exactly data.
void expectUnzipDecodes(const std::string& stream, CompressionMode mode, const std::string& data);
void expectUnzipDecodes(const std::uint8_t* stream, std::size_t streamSize, CompressionMode mode,
                        const std::uint8_t* data, std::size_t size);

// Checks every imploded entry of each archive in `after` whose files are new or changed against
// `before`: unzip must decode its stream, at one of the sizes its header allows, to data with
// the entry's CRC.
void expectUnzipDecodesArchives(const FileMap& before, const FileMap& after);

// Runs vorlak like runBinary, then checks the streams of the archives it wrote.
RunResult runVorlak(const TempDir& dir, const std::vector<std::string>& args);

} // namespace vorlak::test

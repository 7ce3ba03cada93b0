// A deliberately plain packer for tests: the block loop, the search rules and the token layout
// written out directly, with a naive walk over every earlier window position and none of the
// engine's index, early tests or border-table scan. The engine must give the same bytes.
#pragma once

#include "format/stream_format.h"

#include <cstdint>
#include <vector>

namespace vorlak::test {

std::vector<std::uint8_t> referenceImplode(const std::vector<std::uint8_t>& data,
                                           CompressionMode mode);

} // namespace vorlak::test

// Token emission for one block: literal or match at each position not covered by an earlier
// match, with a one-position look-ahead for short matches.
#pragma once

#include "implode/imploder.h"

#include <cstdint>

namespace vorlak {

// Codes the positions from pos while pos <= end, with the match index of the block built; a
// match may cover positions up to end + tailMargin - 1 (tailMargin: MaxMatch inside the data,
// minMatch in the last block). Returns the first position not coded: end + 1, or up to 319
// further when the last match runs into the lookahead.
template <class Context>
std::uint32_t codeBlock(Imploder& engine, std::uint32_t pos, std::uint32_t end,
                        std::uint32_t tailMargin);

} // namespace vorlak

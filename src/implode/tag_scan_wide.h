// The tag scan's long runs of tests four tags to a compare, where the processor has 256-bit
// vectors with 64-bit compares (x86 AVX2), chosen at run time: the build assumes only SSE2.
#pragma once

#include "implode/match_index.h"

#include <cstdint>

namespace vorlak::matchfinder {

// Whether this processor runs agreeingFromWide.
bool wideTagScanAvailable();

// The first index from i on whose tag agrees with the test (tag & mask) == want; one must, at most
// a build's worth of entries on. Reads at most 7 tags past it. Only where wideTagScanAvailable().
std::uint32_t agreeingFromWide(const Tag* tags, std::uint32_t i, Tag mask, Tag want);

} // namespace vorlak::matchfinder

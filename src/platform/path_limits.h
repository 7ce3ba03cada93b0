// How long a path may be on this host.
#pragma once

#include <climits>
#include <cstddef>

namespace vorlak {

// Characters of the longest path, not counting the terminating zero.
constexpr std::size_t MaxPathLength = PATH_MAX - 1;

} // namespace vorlak

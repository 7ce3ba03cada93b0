// How long a path may be on this host.
#pragma once

#include <climits>
#include <cstddef>

namespace vorlak {

// Characters of the longest path, not counting the terminating zero.
constexpr std::size_t MaxPathLength = PATH_MAX - 1;

// Characters of the longest name of one directory entry.
constexpr std::size_t MaxNameLength = NAME_MAX;

} // namespace vorlak

// Where the directory part of a path ends. Only '/' separates directories on this host.
#pragma once

#include <cstddef>
#include <span>

namespace vorlak {

// Length of the directory prefix of path: everything up to and including its last '/', or 0.
// The last component of path starts there.
[[nodiscard]] std::size_t directoryPrefixLength(const char* path);

// Writes the directory that holds the last component of path to directory: "." when path has
// no '/', "/" when its only '/' leads it, else everything before its last '/'. False when that
// does not fit.
[[nodiscard]] bool directoryOf(const char* path, std::span<char> directory);

} // namespace vorlak

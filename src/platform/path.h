// Paths as text: where the directory part of one ends (only '/' separates directories on this
// host), and copying one into a buffer of fixed size.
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

// Copies path into buffer (not empty), cut at the buffer's size, always terminated.
void copyPath(std::span<char> buffer, const char* path);

} // namespace vorlak

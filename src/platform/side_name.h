// Unique hidden names beside a path, for temporary and kept files.
#pragma once

#include <span>

namespace vorlak {

// Attempts to try before giving up on finding a free name.
constexpr unsigned SideNameAttempts = 64;

// Writes "<directory of path>.vorlak-<12 hex digits>" to name; each attempt number gives
// another name. False when it does not fit.
[[nodiscard]] bool makeSideName(const char* path, unsigned attempt, std::span<char> name);

} // namespace vorlak

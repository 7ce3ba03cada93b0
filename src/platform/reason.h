// The end of a message about a failed system call: the system's own words for its errno.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>

namespace vorlak {

using ReasonText = std::array<char, 128>;

// ": " and strerror(error), or "" when error is 0 (nothing was told).
[[nodiscard]] inline ReasonText reasonSuffix(int error) {
    ReasonText text{};
    if (error != 0) std::snprintf(text.data(), text.size(), ": %s", std::strerror(error));
    return text;
}

} // namespace vorlak

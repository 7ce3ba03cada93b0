// Name patterns with the wildcards '*' (any run of characters) and '?' (any one character).
#pragma once

namespace vorlak {

// True when the whole name matches the pattern; letters are compared as they are.
[[nodiscard]] bool matchesPattern(const char* pattern, const char* name);

} // namespace vorlak

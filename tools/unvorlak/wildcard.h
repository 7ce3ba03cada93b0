// Name patterns with the wildcards '*' (any run of characters) and '?' (any one character).
#pragma once

namespace vorlak {

// True when the whole name matches the pattern. Letters are compared as they are, or with
// ignoreCase the ASCII letters in either case.
[[nodiscard]] bool matchesPattern(const char* pattern, const char* name, bool ignoreCase = false);

} // namespace vorlak

// Runtime checks of invariants the code relies on. VORLAK_ASSERT(condition) aborts with the
// condition's text and place when it is false; it is compiled in only where VORLAK_ASSERTIONS is
// defined (the sanitizer build), and elsewhere the condition is not evaluated.
#pragma once

#if defined(VORLAK_ASSERTIONS)
#include <cstdio>
#include <cstdlib>

namespace vorlak {
[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}
} // namespace vorlak

#define VORLAK_ASSERT(condition)                                                                   \
    ((condition) ? static_cast<void>(0) : ::vorlak::assertionFailed(#condition, __FILE__, __LINE__))
#else
#define VORLAK_ASSERT(condition) static_cast<void>(sizeof(condition))
#endif

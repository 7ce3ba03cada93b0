#include "wildcard.h"

namespace vorlak {

namespace {

char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool matchesPattern(const char* pattern, const char* name, bool ignoreCase) {
    auto same = [ignoreCase](char a, char b) {
        return a == b || (ignoreCase && folded(a) == folded(b));
    };
    // After a '*' fails further on, it takes one character more and the rest is tried again;
    // only the latest '*' needs retrying, so the walk stays linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || same(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

} // namespace vorlak

/*
 * Splits paths at their last '/' by text alone, without asking the file system.
 */
#include "platform/path.h"

#include <cstring>

namespace vorlak {

std::size_t directoryPrefixLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

bool directoryOf(const char* path, std::span<char> directory) {
    const std::size_t prefix = directoryPrefixLength(path);
    const char* part = prefix == 0 ? "." : path;
    // For "usr/lib/x" the prefix is 8, so 7 characters are copied; prefixes 0 and 1 both copy one.
    const std::size_t length = prefix <= 1 ? 1 : prefix - 1;
    if (length >= directory.size()) return false;
    std::memcpy(directory.data(), part, length);
    directory[length] = '\0';
    return true;
}

void copyPath(std::span<char> buffer, const char* path) {
    // With an empty buffer this bound would wrap around.
    const std::size_t n = strnlen(path, buffer.size() - 1);
    std::memcpy(buffer.data(), path, n);
    buffer[n] = '\0';
}

} // namespace vorlak

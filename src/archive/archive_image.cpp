/*
 * Adds bytes at the append position or moves that position back, keeping it within the array.
 */
#include "archive/archive_image.h"

#include <cstring>

namespace vorlak {

AppendResult ArchiveImage::append(const std::uint8_t* source, std::size_t n) {
    // Subtracting from the capacity cannot wrap, whereas appendPosition + n could.
    if (n > ArchiveCapacity - appendPosition) return AppendResult::Full;
    if (n > 0) std::memcpy(bytes.data() + appendPosition, source, n);
    appendPosition += static_cast<std::uint32_t>(n);
    return AppendResult::Appended;
}

void ArchiveImage::rewind(std::uint32_t p) {
    if (p <= appendPosition) appendPosition = p;
}

} // namespace vorlak

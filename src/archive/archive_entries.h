// Walking the entries of a loaded archive image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/archive_image.h"
#include "archive/entry_fields.h"

namespace vorlak {

struct EntryRef {
    EntryFields fields;
    const std::uint8_t* data = nullptr; // packedSize bytes
    std::size_t index = 0;              // 0 for the first entry
};

struct EntryWalk {
    std::uint32_t position = 0; // of the next entry's header
    std::size_t index = 0;
};

// Delivers the next entry of the image; false at the end of its content, or when what is left
// is no whole entry (the loader appends only whole entries).
[[nodiscard]] bool nextEntry(const ArchiveImage& image, EntryWalk& walk, EntryRef& entry);

} // namespace vorlak

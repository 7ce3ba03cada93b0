/*
 * Steps through the image header by header, the caller's EntryWalk carrying the position between
 * calls.
 */
#include "archive/archive_entries.h"

#include "archive/entry_header.h"

namespace vorlak {

bool nextEntry(const ArchiveImage& image, EntryWalk& walk, EntryRef& entry) {
    const std::uint32_t end = image.appendPosition;
    if (walk.position >= end || end - walk.position < EntryHeaderSize) return false;
    const std::uint8_t* header = image.bytes.data() + walk.position;
    entry.fields = readEntryFields(header);
    // Subtracting from end cannot wrap after the check above. A refusal here leaves walk unmoved,
    // but entry.fields is already overwritten.
    if (end - walk.position - EntryHeaderSize < entry.fields.packedSize) return false;
    entry.data = header + EntryHeaderSize;
    entry.index = walk.index++;
    walk.position += static_cast<std::uint32_t>(EntryHeaderSize + entry.fields.packedSize);
    return true;
}

} // namespace vorlak

// One distinct PC name for every entry of an archive. Names that differ only in the case of
// their letters count as the same, since many file systems take them for one file. The first
// entry with a name keeps it; later ones get a number: ELITE.$C, ELITE~2.$C, ELITE~3.$C.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_image.h"
#include "archive/entry_header.h"
#include "pc_name.h"

namespace vorlak {

// The image holds at most this many entries (each has a 22-byte header).
constexpr std::size_t MaxEntries = ArchiveCapacity / EntryHeaderSize;

struct NameTable {
    static constexpr std::size_t SlotCount = 65536; // a power of two, over twice MaxEntries
    static_assert(SlotCount >= 2 * MaxEntries);

    std::array<PcName, MaxEntries> names{};
    // For a name given out as it was made, the next number to try for a later entry with it.
    std::array<std::uint32_t, MaxEntries> nextNumber{};
    std::size_t count = 0;
    // Open addressing over the names, folded to upper case: index + 1, or 0 for a free slot.
    std::array<std::uint32_t, SlotCount> slots{};
};

// Empties the table.
void clearNames(NameTable& table);

// Gives out a distinct name for the next entry, made from its Hobeta name, and returns it. At
// most MaxEntries names can be given out.
const PcName& addName(NameTable& table, const PcName& wanted);

} // namespace vorlak

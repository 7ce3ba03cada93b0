#include "name_table.h"

#include <cstring>

namespace vorlak {

namespace {

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool sameName(const char* a, const char* b) {
    for (; *a != '\0' && upper(*a) == upper(*b); ++a, ++b) {
    }
    return upper(*a) == upper(*b);
}

std::size_t slotOf(const char* name) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (; *name != '\0'; ++name)
        hash = (hash ^ static_cast<std::uint8_t>(upper(*name))) * 16777619u;
    return hash & (NameTable::SlotCount - 1);
}

// The index of the name, or MaxEntries when it is not given out; slot receives where the name
// stands or would go.
std::size_t findName(const NameTable& table, const char* name, std::size_t& slot) {
    for (slot = slotOf(name);; slot = (slot + 1) & (NameTable::SlotCount - 1)) {
        const std::uint32_t held = table.slots[slot];
        if (held == 0) return MaxEntries;
        if (sameName(table.names[held - 1].data(), name)) return held - 1;
    }
}

const PcName& insertName(NameTable& table, const PcName& name, std::size_t slot) {
    const std::size_t index = table.count++;
    table.names[index] = name;
    table.nextNumber[index] = 2;
    table.slots[slot] = static_cast<std::uint32_t>(index + 1);
    return table.names[index];
}

} // namespace

void clearNames(NameTable& table) {
    table.count = 0;
    table.slots.fill(0);
}

const PcName& addName(NameTable& table, const PcName& wanted) {
    std::size_t slot = 0;
    const std::size_t holder = findName(table, wanted.data(), slot);
    if (holder == MaxEntries) return insertName(table, wanted, slot);
    // Numbers already tried for this name are taken: go on from the last one.
    for (std::uint32_t number = table.nextNumber[holder];; ++number) {
        const PcName candidate = numberedName(wanted, number);
        if (findName(table, candidate.data(), slot) == MaxEntries) {
            table.nextNumber[holder] = number + 1;
            return insertName(table, candidate, slot);
        }
    }
}

} // namespace vorlak

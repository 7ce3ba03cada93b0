// Archives built byte by byte, for the cases vorlak itself never writes: hostile names, damaged
// streams, wrong CRCs. Entries are packed with the real packer when asked to be.
#pragma once

#include <cstdint>
#include <string>

#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak::test {

struct HandEntry {
    std::string name8; // 8 bytes, taken as they are
    char type = 'C';
    unsigned start = 0;
    unsigned length = 0; // also the data's size unless the test says otherwise
    unsigned sectors = 0;
    std::string data; // unpacked
    bool pack = true; // implode with the real packer (stored when that does not shrink)
};

// Header and data of one entry, its CRC and method as the packer gives them.
std::string entryRecord(const HandEntry& entry);

// A plain entry of type 'C' holding data, its fields following from the data's size.
HandEntry plainEntry(const std::string& name8, const std::string& data, bool pack = true);

} // namespace vorlak::test

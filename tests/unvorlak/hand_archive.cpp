/*
 * Builds archive entries for tests from hand-set fields: plainEntry derives the fields from the
 * data, and entryRecord runs the real packer and serializes the result.
 */
#include "hand_archive.h"

#include <memory>
#include <vector>

#include "implode/pack_entry.h"

namespace vorlak::test {

std::string entryRecord(const HandEntry& entry) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(entry.data.data());
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    // The extra byte keeps the buffer from being empty when the entry has no data; the packer is
    // still given size as its limit.
    std::vector<std::uint8_t> packed(size + 1);
    auto engine = std::make_unique<Imploder>();
    PackResult r = packEntry(*engine, source, size, packed.data(), size);
    EntryView record;
    record.name = entry.name8;
    record.type = entry.type;
    record.start = entry.start;
    record.length = entry.length;
    record.sectors = entry.sectors;
    record.crc = r.crc;
    record.flags = r.flags;
    // The packer runs in either case, because the CRC comes from it for stored entries too.
    if (entry.pack) {
        record.data.assign(reinterpret_cast<const char*>(packed.data()), r.packedSize);
        record.method = r.method;
    } else {
        record.data = entry.data;
        record.method = MethodStored;
    }
    return entryRecord(record);
}

HandEntry plainEntry(const std::string& name8, const std::string& data, bool pack) {
    HandEntry e;
    e.name8 = name8;
    e.length = static_cast<unsigned>(data.size());
    // Rounds up to whole sectors: 256 bytes need 1, 257 need 2, none need 0.
    e.sectors = static_cast<unsigned>((data.size() + 255) / 256);
    e.data = data;
    e.pack = pack;
    return e;
}

} // namespace vorlak::test

#include "hand_archive.h"

#include <memory>
#include <vector>

#include "implode/pack_entry.h"

namespace vorlak::test {

namespace {

void putLe16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

} // namespace

std::string entryRecord(const HandEntry& entry) {
    std::string header(RecordHeaderSize, '\0');
    header.replace(0, 8, entry.name8.substr(0, 8));
    header[8] = entry.type;
    putLe16(header, 9, entry.start);
    putLe16(header, 11, entry.length);
    header[13] = static_cast<char>(entry.sectors);

    const auto* source = reinterpret_cast<const std::uint8_t*>(entry.data.data());
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    std::vector<std::uint8_t> packed(size + 1);
    auto engine = std::make_unique<Imploder>();
    PackResult r = packEntry(*engine, source, size, packed.data(), size);
    std::string data;
    if (entry.pack) {
        data.assign(reinterpret_cast<const char*>(packed.data()), r.packedSize);
    } else {
        data = entry.data;
        r.method = MethodStored;
    }
    putLe16(header, RecordPackedSize, static_cast<unsigned>(data.size()));
    putLe16(header, RecordCrc, r.crc & 0xFFFF);
    putLe16(header, RecordCrc + 2, r.crc >> 16);
    header[20] = static_cast<char>(r.method);
    header[21] = static_cast<char>(r.flags);
    return header + data;
}

HandEntry plainEntry(const std::string& name8, const std::string& data, bool pack) {
    HandEntry e;
    e.name8 = name8;
    e.length = static_cast<unsigned>(data.size());
    e.sectors = static_cast<unsigned>((data.size() + 255) / 256);
    e.data = data;
    e.pack = pack;
    return e;
}

} // namespace vorlak::test

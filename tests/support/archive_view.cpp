/*
 * Builds archives out of raw bytes and takes them apart again. On the way out, entryBytes makes
 * entries, and archiveFiles cuts their joined bytes into volumes and has volumeFile wrap each one.
 * On the way back, archiveContent strips the volume headers and joins what they carried, and
 * parseEntries walks the result. An entry may straddle two volumes, so parsing works on the joined
 * content, not on one volume.
 */
#include "support/archive_view.h"

#include <gtest/gtest.h>

namespace vorlak::test {

namespace {
// Overwrites two bytes in place, so the string must already reach at + 1; bits above the low 16
// are dropped.
void putLe16(std::string& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

unsigned le16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
} // namespace

std::string archiveContent(const FileMap& files, const std::string& base) {
    std::vector<std::string> volumes;
    if (files.count(base + ".$V")) {
        volumes.push_back(files.at(base + ".$V"));
    } else {
        // The first gap ends the series: with $V0 and $V2 but no $V1, only $V0 is read. No volume
        // at all gives empty content without a test failure.
        for (char digit = '0'; digit <= '9'; ++digit) {
            auto found = files.find(base + ".$V" + digit);
            if (found == files.end()) break;
            volumes.push_back(found->second);
        }
    }
    std::string content;
    for (const std::string& volume : volumes) {
        if (volume.size() < 17) {
            ADD_FAILURE() << "volume shorter than its header";
            break;
        }
        // The length at byte 11 leaves out the sector filler: 3000 bytes of content sit in 12
        // sectors, 3072 bytes. A file cut short is not reported here, as substr stops at its end.
        content += volume.substr(17, le16(volume, 11));
    }
    return content;
}

std::vector<EntryView> parseEntries(const std::string& content) {
    std::vector<EntryView> entries;
    std::size_t at = 0;
    while (at < content.size()) {
        if (content.size() - at < 22) {
            ADD_FAILURE() << "content ends inside an entry header";
            break;
        }
        EntryView e;
        e.name = content.substr(at, 8);
        e.type = content[at + 8];
        e.start = le16(content, at + 9);
        e.length = le16(content, at + 11);
        e.sectors = static_cast<unsigned char>(content[at + 13]);
        e.packedSize = le16(content, at + 14);
        e.crc = le16(content, at + 16) | (static_cast<std::uint32_t>(le16(content, at + 18)) << 16);
        e.method = static_cast<unsigned char>(content[at + 20]);
        e.flags = static_cast<unsigned char>(content[at + 21]);
        at += 22;
        // The header check above keeps at within content, so this subtraction cannot wrap. An
        // entry with incomplete data is dropped, while those before it are still returned.
        if (content.size() - at < e.packedSize) {
            ADD_FAILURE() << "content ends inside an entry's data";
            break;
        }
        e.data = content.substr(at, e.packedSize);
        at += e.packedSize;
        entries.push_back(e);
    }
    return entries;
}

std::string entryBytes(const std::string& data, char nameLetter) {
    std::string header(22, '\0');
    header.replace(0, 8, std::string(8, nameLetter));
    header[8] = 'C';
    putLe16(header, 11, data.size());
    // Rounds up: 3000 bytes give 12 sectors, and 65280 give 255, the most this byte can hold.
    header[13] = static_cast<char>((data.size() + 255) / 256);
    putLe16(header, 14, data.size());
    const std::uint32_t crc = entryCrc(data);
    putLe16(header, 16, crc & 0xFFFF);
    putLe16(header, 18, crc >> 16);
    header[20] = 0; // stored
    return header + data;
}

std::string volumeFile(const std::string& name8, const std::string& content) {
    const auto sectors = static_cast<unsigned>((content.size() + 255) / 256);
    return hobetaFile(name8, 'V', 'R' | ('K' << 8), static_cast<unsigned>(content.size()), sectors,
                      content);
}

FileMap archiveFiles(const std::string& base, const std::string& name8,
                     const std::string& content) {
    constexpr std::size_t Volume = 65280;
    FileMap files;
    // Exactly 65280 bytes already make a series, of $V0 alone; 70000 bytes give $V0 with 65280 and
    // $V1 with 4720.
    if (content.size() < Volume) {
        files[base + ".$V"] = volumeFile(name8, content);
        return files;
    }
    for (std::size_t k = 0; k * Volume < content.size(); ++k) {
        files[base + ".$V" + std::to_string(k)] =
            volumeFile(k == 0 ? name8 : "********", content.substr(k * Volume, Volume));
    }
    return files;
}

std::uint32_t entryCrc(const std::string& data) {
    std::uint32_t r = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        r ^= byte;
        for (int i = 0; i < 8; ++i) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return r;
}

std::string noiseBytes(std::size_t n, std::uint32_t seed) {
    std::string bytes(n, '\0');
    // The + 1 keeps seed 0 from producing state 0, which the xorshift steps below could never
    // leave.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string storedLine(const std::string& name8, char type, std::uint32_t c) {
    std::string line = "  Adding: " + name8 + " " + std::string(1, type) + "  imploding %  ";
    constexpr std::uint32_t block = 10240;
    for (std::uint32_t fetched = 0;; fetched += block) {
        std::uint32_t done = fetched + block < c ? fetched + block : c;
        // Dividing by c + 1 keeps p at 99 or less, so two digits suffice, and allows c = 0. For c
        // = 12000 the steps show 85, then 99.
        std::uint32_t p = done * 100 / (c + 1);
        line += "\b\b";
        line += static_cast<char>('0' + p / 10);
        line += static_cast<char>('0' + p % 10);
        // The strict comparison gives an exact multiple of the block one more round: c = 10240
        // shows 99 twice.
        if (fetched + block > c) break;
    }
    line += "\b\b\b\b\b\b\b\b\b\b\b\b\bstoring   ( 0.0%), done.\n";
    return line;
}

} // namespace vorlak::test

/*
 * Assembles archives from the inside out and takes them apart again. Entry records are joined into
 * one content string, which is cut into volumes, each wrapped as a Hobeta file; `archiveContent`
 * and `parseEntries` go the opposite way. Multi-byte fields pass through the little-endian
 * helpers, which work in place on strings already long enough. The generators at the end fill
 * entries with seeded noise, so equal arguments give equal bytes.
 */
#include "support/format_bytes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vorlak::test {

namespace {

// A small replayable generator (xorshift32).
std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

// Keeps only the low 16 bits of `value`: 0x1234 is stored as 34 12, and 65536 would be stored as
// 0.
void putLe16(std::string& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void putLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    putLe16(bytes, at, value & 0xFFFF);
    putLe16(bytes, at + 2, value >> 16);
}

unsigned le16(const std::string& bytes, std::size_t at) {
    // The casts matter where char is signed: a byte such as 0x80 would otherwise widen to a
    // negative number and set the upper bits.
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return le16(bytes, at) | (static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16);
}

std::string hobetaFile(const std::string& name, char type, unsigned start, unsigned length,
                       unsigned sectors, const std::string& data, char filler) {
    std::string header(17, '\0');
    // Longer names are cut to 8 characters, so the replacement is exactly as long as the field and
    // no later offset moves.
    std::string padded = name.substr(0, 8);
    padded.resize(8, ' ');
    header.replace(0, 8, padded);
    header[8] = type;
    putLe16(header, 9, start);
    putLe16(header, 11, length);
    header[13] = 0;
    header[14] = static_cast<char>(sectors);
    // Comes after the other header fields because the checksum covers bytes 0 to 14.
    resealHobeta(header);
    std::string body = data;
    // Also cuts `data` that is longer than the given sectors.
    body.resize(static_cast<std::size_t>(sectors) * 256, filler);
    return header + body;
}

void resealHobeta(std::string& file) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i) sum += static_cast<unsigned char>(file[i]);
    // The same as adding byte * 257 + index over the 15 bytes, since 0 + 1 + ... + 14 = 105.
    // Fifteen zero bytes therefore give 105, stored as 69 00.
    putLe16(file, 15, (sum * 257u + 105u) & 0xFFFFu);
}

// Only the packed size is derived, from `data`, and `entry.packedSize` is ignored. Length, sectors
// and CRC are written as given, so a test can build a record whose fields disagree with its data.
std::string entryRecord(const EntryView& entry) {
    std::string header(RecordHeaderSize, '\0');
    std::string name = entry.name.substr(0, 8);
    name.resize(8, ' ');
    header.replace(0, 8, name);
    header[8] = entry.type;
    putLe16(header, 9, entry.start);
    putLe16(header, 11, entry.length);
    header[13] = static_cast<char>(entry.sectors);
    putLe16(header, RecordPackedSize, entry.data.size());
    putLe32(header, RecordCrc, entry.crc);
    header[20] = static_cast<char>(entry.method);
    header[21] = static_cast<char>(entry.flags);
    return header + entry.data;
}

std::string storedEntry(const std::string& name, const std::string& data) {
    EntryView entry;
    entry.name = name;
    entry.type = 'C';
    entry.length = static_cast<unsigned>(data.size());
    // Rounds up to whole sectors: 256 bytes take 1, 257 take 2, and none take 0. Start, method and
    // flags keep their default of 0.
    entry.sectors = static_cast<unsigned>((data.size() + 255) / 256);
    entry.crc = entryCrc(data);
    entry.data = data;
    return entryRecord(entry);
}

std::string entryBytes(const std::string& data, char nameLetter) {
    return storedEntry(std::string(8, nameLetter), data);
}

std::vector<EntryView> parseEntries(const std::string& content) {
    std::vector<EntryView> entries;
    std::size_t at = 0;
    while (at < content.size()) {
        // `at` never passes the end, so this unsigned subtraction cannot wrap. The same holds for
        // the data check below, which runs after the header is known to fit.
        if (content.size() - at < RecordHeaderSize) {
            ADD_FAILURE() << "content ends inside an entry header";
            break;
        }
        EntryView e;
        e.name = content.substr(at, 8);
        e.type = content[at + 8];
        e.start = le16(content, at + 9);
        e.length = le16(content, at + 11);
        e.sectors = static_cast<unsigned char>(content[at + 13]);
        e.packedSize = le16(content, at + RecordPackedSize);
        e.crc = le32(content, at + RecordCrc);
        e.method = static_cast<unsigned char>(content[at + 20]);
        e.flags = static_cast<unsigned char>(content[at + 21]);
        at += RecordHeaderSize;
        if (content.size() - at < e.packedSize) {
            ADD_FAILURE() << "content ends inside an entry's data";
            break;
        }
        e.data = content.substr(at, e.packedSize);
        at += e.packedSize;
        // Reached only by complete entries; after a failure the caller still gets those that came
        // before the damage.
        entries.push_back(e);
    }
    return entries;
}

std::uint32_t entryCrc(const std::string& data) {
    std::uint32_t r = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        r ^= byte;
        // Both uses of `r` see the value before the shift, so the polynomial is applied when the
        // bit shifted out was 1. Empty data returns 0xFFFFFFFF.
        for (int i = 0; i < 8; ++i) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return r;
}

std::string volumeFile(const std::string& name8, const std::string& content) {
    const auto sectors = static_cast<unsigned>((content.size() + 255) / 256);
    // The start field is stored low byte first, so R and K follow the type V in the header. A full
    // volume of 65280 bytes is 255 sectors, the most the one-byte sector count can hold.
    return hobetaFile(name8, 'V', 'R' | ('K' << 8), static_cast<unsigned>(content.size()), sectors,
                      content);
}

FileMap archiveFiles(const std::string& base, const std::string& name8,
                     const std::string& content) {
    FileMap files;
    // Exactly 65280 bytes already count as a series: they give base.$V0 alone, and one byte more
    // adds base.$V1. Only the first volume carries `name8`.
    if (content.size() < VolumeBytes) {
        files[base + ".$V"] = volumeFile(name8, content);
        return files;
    }
    for (std::size_t k = 0; k * VolumeBytes < content.size(); ++k) {
        files[base + ".$V" + std::to_string(k)] =
            volumeFile(k == 0 ? name8 : "********", content.substr(k * VolumeBytes, VolumeBytes));
    }
    return files;
}

std::string archiveContent(const FileMap& files, const std::string& base) {
    std::vector<std::string> volumes;
    // The single file wins when both forms are present.
    if (files.count(base + ".$V")) {
        volumes.push_back(files.at(base + ".$V"));
    } else {
        for (char digit = '0'; digit <= '9'; ++digit) {
            auto found = files.find(base + ".$V" + digit);
            // The first gap ends the series, and a volume that is not full does not. Single digits
            // limit it to ten volumes.
            if (found == files.end()) break;
            volumes.push_back(found->second);
        }
    }
    std::string content;
    for (const std::string& volume : volumes) {
        // Guards the reads below, which need the whole 17-byte header.
        if (volume.size() < 17) {
            ADD_FAILURE() << "volume shorter than its header";
            break;
        }
        // Takes the length from the header, so the filler of the last sector stays out of the
        // content.
        content += volume.substr(17, le16(volume, 11));
    }
    return content;
}

std::string noiseBytes(std::size_t n, std::uint32_t seed) {
    std::string bytes(n, '\0');
    // The + 1 gives seed 0 a nonzero start, without which all its bytes would be 0.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string entriesOfSize(std::size_t size, std::uint32_t seed) {
    // Setting the low bit rules out a zero state; it also makes seeds 2 and 3 produce the same
    // entries.
    std::uint32_t state = seed | 1u;
    std::string content;
    char letter = 'A';
    while (content.size() < size) {
        const std::size_t remaining = size - content.size();
        // Each turn draws a size from 1000 to 40999, then a seed for the noise, so an extra draw
        // would change all later entries. For size 2000 and a draw of 1500, the first entry takes
        // 1522 bytes; the 478 left become a last entry with 456 bytes of data.
        std::size_t packed = 1000 + nextRandom(state) % 40000;
        // Never leave a rest too short for another entry header.
        if (remaining < 2 * RecordHeaderSize + packed) packed = remaining - RecordHeaderSize;
        content += entryBytes(noiseBytes(packed, nextRandom(state)), letter);
        letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1);
    }
    return content;
}

std::string storedEntriesOfSize(std::size_t size, unsigned seed) {
    std::string content;
    for (unsigned k = 0; content.size() < size; ++k) {
        std::size_t left = size - content.size();
        // Keep at least 22 bytes for the next entry's header whenever anything is left over.
        std::size_t data = std::min<std::size_t>(left - RecordHeaderSize, VolumeBytes);
        // For size 65312 a full entry would leave 10 bytes, too few for a header. Its data shrinks
        // to 65258, which leaves 32: a header and 10 bytes of data. A rest of exactly 22 is fine
        // and becomes an empty entry.
        if (left - RecordHeaderSize - data != 0 &&
            left - RecordHeaderSize - data < RecordHeaderSize)
            data -= RecordHeaderSize;
        // Adding `k` to the seed gives each entry its own noise.
        content += storedEntry("PART" + std::to_string(k), noiseBytes(data, seed + k));
    }
    return content;
}

} // namespace vorlak::test

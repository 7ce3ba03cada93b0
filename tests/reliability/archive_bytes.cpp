/*
 * Builds archive entries as a 22-byte header followed by unpacked data, and compares the sets of
 * files that a run leaves behind. storedEntriesOfSize chains the results of storedEntry until an
 * exact total is reached. The comparing functions depend only on the maps they are given.
 */
#include "reliability/archive_bytes.h"

#include <algorithm>

#include "support/archive_view.h"

namespace vorlak::test {

namespace {

// This is 255 * 256, the largest whole number of 256-byte sectors whose count still fits the
// single byte at offset 13 of an entry header.
constexpr std::size_t VolumeBytes = 65280;

void putLe16(std::string& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

std::string storedEntry(const std::string& name8, const std::string& data) {
    std::string header(22, '\0');
    std::string name = name8.substr(0, 8);
    name.resize(8, ' ');
    header.replace(0, 8, name);
    header[8] = 'C';
    putLe16(header, 11, data.size());
    // Rounds up to whole sectors: 3000 bytes give 3255 / 256 = 12, and empty data gives 0.
    header[13] = static_cast<char>((data.size() + 255) / 256);
    putLe16(header, 14, data.size());
    const std::uint32_t crc = entryCrc(data);
    for (std::size_t i = 0; i < 4; ++i) header[16 + i] = static_cast<char>(crc >> (8 * i));
    return header + data;
}

// Sizes 1 to 21 are not allowed: left - 22 is unsigned and would wrap round.
std::string storedEntriesOfSize(std::size_t size, unsigned seed) {
    std::string content;
    for (unsigned k = 0; content.size() < size; ++k) {
        std::size_t left = size - content.size();
        // Keep at least 22 bytes for the next entry's header whenever anything is left over.
        std::size_t data = std::min<std::size_t>(left - 22, VolumeBytes);
        // With 65312 bytes left, a full entry would leave 10, too few for a header. Taking 22 off
        // its data leaves 32, which the next entry fills with a header and 10 bytes.
        if (left - 22 - data != 0 && left - 22 - data < 22) data -= 22;
        content += storedEntry("PART" + std::to_string(k), noiseBytes(data, seed + k));
    }
    return content;
}

std::string differences(const FileMap& actual, const FileMap& expected) {
    std::string text;
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end()) {
            text += "missing " + name + "; ";
        } else if (found->second != bytes) {
            text += "changed " + name + "; ";
        }
    }
    for (const auto& [name, bytes] : actual) {
        if (expected.count(name) == 0) text += "unexpected " + name + "; ";
    }
    return text;
}

std::vector<std::string> leftovers(const FileMap& files) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : files) {
        const std::size_t slash = name.rfind('/');
        // For a name shorter than the prefix, compare looks only at what is there and reports a
        // difference.
        if (name.compare(slash == std::string::npos ? 0 : slash + 1, 8, ".vorlak-") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace vorlak::test

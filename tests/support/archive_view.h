// Reads an archive written into a test directory back into its entries, independently of the
// program's own loader, so end-to-end tests can check what landed on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace vorlak::test {

struct EntryView {
    std::string name; // 8 bytes
    char type = 0;
    unsigned start = 0, length = 0, sectors = 0, packedSize = 0;
    std::uint32_t crc = 0;
    unsigned method = 0, flags = 0;
    std::string data; // packedSize bytes
};

// The content of base.$V, or of base.$V0, base.$V1, ... when there is no base.$V.
std::string archiveContent(const FileMap& files, const std::string& base);

// Splits content into entries; fails the test when it does not end at an entry boundary.
std::vector<EntryView> parseEntries(const std::string& content);

// One stored entry: a 22-byte header (name of eight nameLetter, type 'C', the data's length,
// sectors and CRC) followed by data.
std::string entryBytes(const std::string& data, char nameLetter = 'E');

// A Hobeta file carrying content (1 to 65280 bytes) as one file of an archive: the mark VRK,
// the length, whole sectors with zero filler and a correct checksum.
std::string volumeFile(const std::string& name8, const std::string& content);

// The files the archive base (a relative path) has for content, as vorlak writes them: base.$V
// when it is shorter than one volume, otherwise base.$V0, base.$V1, ... of 65280 bytes each.
FileMap archiveFiles(const std::string& base, const std::string& name8, const std::string& content);

// The CRC of the entries: reflected 0xEDB88320 from 0xFFFFFFFF, not complemented at the end.
std::uint32_t entryCrc(const std::string& data);

// Seeded bytes that no LZ77 coder can shrink, so entries made of them are stored.
std::string noiseBytes(std::size_t n, std::uint32_t seed);

// The console line of an entry that ends up stored: C bytes of a flags-0 entry (blocks of 10240).
std::string storedLine(const std::string& name8, char type, std::uint32_t c);

} // namespace vorlak::test

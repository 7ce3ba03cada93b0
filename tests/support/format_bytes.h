// The bytes of the formats, built and read back independently of the programs' own code: Hobeta
// files, entry records, the volumes of an archive, and seeded data to fill them with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/e2e.h" // FileMap

namespace vorlak::test {

// Little-endian fields inside a byte string.
void putLe16(std::string& bytes, std::size_t at, std::size_t value);
void putLe32(std::string& bytes, std::size_t at, std::uint32_t value);
unsigned le16(const std::string& bytes, std::size_t at);
std::uint32_t le32(const std::string& bytes, std::size_t at);

// A Hobeta file: header with name (space-padded to 8), type, start, length, sectors and a correct
// checksum, then `data` padded with `filler` to sectors x 256 bytes.
std::string hobetaFile(const std::string& name, char type, unsigned start, unsigned length,
                       unsigned sectors, const std::string& data, char filler = '\0');

// Sets the checksum of a Hobeta file (bytes 15, 16) from bytes 0 to 14, after a test changed them.
void resealHobeta(std::string& file);

// The fields of one entry record and its data (packedSize bytes).
struct EntryView {
    std::string name; // 8 bytes
    char type = 0;
    unsigned start = 0, length = 0, sectors = 0, packedSize = 0;
    std::uint32_t crc = 0;
    unsigned method = 0, flags = 0;
    std::string data;
};

// Offsets in an entry record.
constexpr std::size_t RecordPackedSize = 14;
constexpr std::size_t RecordCrc = 16;
constexpr std::size_t RecordHeaderSize = 22;

// The 22-byte header of entry (name space-padded to 8, packedSize taken from data) and its data.
std::string entryRecord(const EntryView& entry);

// A stored entry of type 'C' named name (space-padded to 8): the length, sectors and CRC follow
// from data.
std::string storedEntry(const std::string& name, const std::string& data);

// The same, named with eight nameLetter.
std::string entryBytes(const std::string& data, char nameLetter = 'E');

// Splits content into entries; fails the test when it does not end at an entry boundary.
std::vector<EntryView> parseEntries(const std::string& content);

// The CRC of the entries: reflected 0xEDB88320 from 0xFFFFFFFF, not complemented at the end.
std::uint32_t entryCrc(const std::string& data);

// The bytes of content one archive file carries at most.
constexpr std::size_t VolumeBytes = 65280;
constexpr std::size_t VolumeFileBytes = 17 + VolumeBytes;

// A Hobeta file carrying content (1 to 65280 bytes) as one file of an archive: the mark VRK,
// the length, whole sectors with zero filler and a correct checksum.
std::string volumeFile(const std::string& name8, const std::string& content);

// The files the archive base (a relative path) has for content, as vorlak writes them: base.$V
// when it is shorter than one volume, otherwise base.$V0, base.$V1, ... of 65280 bytes each.
FileMap archiveFiles(const std::string& base, const std::string& name8, const std::string& content);

// The content of base.$V, or of base.$V0, base.$V1, ... when there is no base.$V.
std::string archiveContent(const FileMap& files, const std::string& base);

// Seeded bytes that no LZ77 coder can shrink, so entries made of them are stored.
std::string noiseBytes(std::size_t n, std::uint32_t seed);

// Exactly size bytes of stored entries of noise named AAAAAAAA, BBBBBBBB, ... (size 0 or at
// least 22), their sizes (1000 to 41000 bytes) and data from seed.
std::string entriesOfSize(std::size_t size, std::uint32_t seed);

// Stored entries of noise named PART0, PART1, ..., each of at most 65280 bytes of data, exactly
// size bytes in all (size 0 or at least 22).
std::string storedEntriesOfSize(std::size_t size, unsigned seed);

} // namespace vorlak::test

// The 17-byte Hobeta header that precedes the whole sectors of one TR-DOS file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

constexpr std::size_t SectorSize = 256;

// Field offsets; multi-byte fields are little-endian.
namespace HobetaField {
constexpr std::size_t Name = 0;      // 8 bytes, space-padded
constexpr std::size_t Type = 8;      // TR-DOS type letter
constexpr std::size_t Start = 9;     // 16 bits
constexpr std::size_t Length = 11;   // 16 bits, bytes
constexpr std::size_t SizeLow = 13;  // 0 in every valid header
constexpr std::size_t Sectors = 14;  // sectors of data that follow
constexpr std::size_t Checksum = 15; // 16 bits over bytes 0..14
} // namespace HobetaField

constexpr std::size_t HobetaNameSize = 8;
constexpr std::size_t HobetaHeaderSize = 17;

using HobetaHeader = std::array<std::uint8_t, HobetaHeaderSize>;

// (sum of bytes 0..14) x 257 + 105, modulo 65536.
[[nodiscard]] std::uint16_t hobetaChecksum(const std::uint8_t* header);

// What a header's checksum field held before it was sealed.
enum class StoredChecksum : std::uint8_t { Right, Wrong };

// Stores the checksum of bytes 0..14 in bytes 15..16 and tells whether the value that stood
// there before was already right; so one call both validates and seals. A caller that seals a
// header it has just built has no use for the answer and may drop it.
StoredChecksum sealHobetaHeader(std::uint8_t* header);

// The fields a TR-DOS file has both in its Hobeta header and in a disk catalogue.
struct HobetaFields {
    std::array<std::uint8_t, HobetaNameSize> name{}; // space-padded, bytes as stored
    std::uint8_t type = 0;
    std::uint16_t start = 0;
    std::uint16_t length = 0;
    std::uint8_t sectors = 0;
};

// The sealed header of a file with these fields; its size word is 0.
[[nodiscard]] HobetaHeader makeHobetaHeader(const HobetaFields& fields);

// The file's Hobeta file name, "ELITE.$C": the name without its trailing spaces, ".$" and the
// type, the name and type bytes each as shown gives them. Writes at most HobetaNameSize + 3
// characters to out, no terminating zero, and returns how many.
[[nodiscard]] std::size_t writeHobetaFileName(const HobetaFields& fields,
                                              char (*shown)(std::uint8_t), char* out);

} // namespace vorlak

// The 22-byte record in front of every entry's data in the archive content.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlak {

constexpr std::size_t EntryHeaderSize = 22;
// Bytes 0..13 are the TR-DOS catalogue fields: name, type, start, length, sectors.
constexpr std::size_t TrdosFieldsSize = 14;

namespace EntryField {
constexpr std::size_t Name = 0;        // 8 bytes
constexpr std::size_t Type = 8;        // 1
constexpr std::size_t Start = 9;       // 16 bits
constexpr std::size_t Length = 11;     // 16 bits
constexpr std::size_t Sectors = 13;    // 1
constexpr std::size_t PackedSize = 14; // 16 bits: data bytes after the header
constexpr std::size_t Crc = 16;        // 32 bits over the unpacked data, not complemented
constexpr std::size_t Method = 20;     // 0 stored, 3 imploded
constexpr std::size_t Flags = 21;      // literal-sample decision, 0 or 1
} // namespace EntryField

enum class EntryMethod : std::uint8_t { Stored = 0, Imploded = 3 };

} // namespace vorlak

// The Spectrum-side unpacker: the bytes of the TR-DOS CODE file "unvorlak" that vorlak writes
// beside an archive, and the addresses of its entry table, which users' own loaders call.
#pragma once
#include <cstdint>
#include <span>

namespace vorlak {

// Load address: the CODE file's start field. The table at the start never moves.
inline constexpr std::uint16_t kUnpackerStart = 0xE000;
inline constexpr std::uint16_t kUnpackerDecode = kUnpackerStart + 0;  // memory to memory
inline constexpr std::uint16_t kUnpackerExtract = kUnpackerStart + 3; // the disk's archive onto it
// As kUnpackerExtract, then leaves its outcome (A) in the byte at kUnpackerOutcome, for BASIC:
// LET n=USR 57350: LET r=PEEK 57353 (n = files written, from BC).
inline constexpr std::uint16_t kUnpackerExtractForBasic = kUnpackerStart + 6;
inline constexpr std::uint16_t kUnpackerOutcome = kUnpackerStart + 9;
// Outcomes of the extraction (A).
inline constexpr std::uint8_t kUnpackerDone = 0, kUnpackerDiskFull = 1, kUnpackerDamaged = 2,
                              kUnpackerNoArchive = 3;
// The unpacker's working memory (buffers, ring, tables) lies from here up to its own bytes; a
// loader sets RAMTOP below it (CLEAR 40959). Nothing above #FF57 (the UDGs) is touched.
inline constexpr std::uint16_t kUnpackerWorkStart = 0xA000;

// The assembled CODE file's bytes (at most 2 KB with its tables).
std::span<const std::uint8_t> unpackerCode();

} // namespace vorlak

// The TR-DOS files a tape holds, each as the Hobeta file its TR-DOS copy is, with typed notes
// on the blocks that hold none. A container's files as a list: catalogue fields, where the
// data bytes are, and the sectors a copy on disk carries. Prints nothing and calls nothing of
// the operating system: the caller reads the tape's bytes and keeps them while it uses the
// list.
//
// A header and the data block after it make one file, as the ROM's LOAD would take them:
// - a program becomes type 'B' with start = data length (program and variables), length =
//   the header's program length, and its data followed by 0x80, 0xAA and the autostart line
//   (parameter 1 as the header holds it, 32768 and up for none);
// - CODE becomes type 'C' with start = the header's address, length = the data length;
// - number and character arrays both become type 'D' with start = parameter 1 (its high byte
//   holds the array's name and kind), length = the data length.
// The 10-character tape name becomes the TR-DOS name by its first 8 characters, bytes as they
// are. A data block with no header before it becomes CODE at address 0 named after the tape
// file and the block's number: "elite" and block 7 give "elite7" (the tape's name is cut so
// that the number fits the 8 characters).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "archive/hobeta_header.h"
#include "tape/tape_blocks.h"

namespace vorlak {

// No tape read is larger; no real one comes near it.
constexpr std::size_t TapeMaxSize = std::size_t{16} << 20;

// The most data bytes a TR-DOS file holds: 255 whole sectors.
constexpr std::size_t TapeFileMaxBytes = 255 * SectorSize;

// The block the ROM loader reads: flag byte, bytes, XOR checksum.
constexpr std::uint8_t TapeHeaderFlag = 0x00;
constexpr std::uint8_t TapeDataFlag = 0xFF;
constexpr std::size_t TapeHeaderBlockSize = 19; // flag, 17 header bytes, checksum
constexpr std::size_t TapeNameSize = 10;

// The trailer of a BASIC program on a TR-DOS disk, before the autostart line.
constexpr std::uint8_t BasicTrailerMark[] = {0x80, 0xAA};
constexpr std::size_t BasicTrailerSize = 4;

enum class TapeHeaderKind : std::uint8_t {
    Program = 0,
    NumberArray = 1,
    CharacterArray = 2,
    Code = 3
};

// A header block's 17 bytes.
struct TapeHeader {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, TapeNameSize> name{}; // space-padded
    std::uint16_t dataLength = 0;
    std::uint16_t parameter1 = 0;
    std::uint16_t parameter2 = 0;
};

constexpr std::size_t NoBlock = SIZE_MAX;

// One file: the Hobeta fields of its TR-DOS copy and where it came from.
struct TapeFile : HobetaFields {
    std::size_t block = 0;             // the data block
    std::size_t headerBlock = NoBlock; // the header before it; NoBlock for headerless data
    TapeHeader header{};               // as read, when headerBlock is set
    std::uint32_t dataOffset = 0;      // the data bytes inside the tape, without flag and sum
    std::uint32_t dataSize = 0;
};

// Why a block is passed over, or what else the reader found.
enum class TapeNoteKind : std::uint8_t {
    NoFileBlock,       // a tone, pulses, a recording, a snapshot: id says which
    UnknownBlock,      // an ID the format does not define (id), skipped by its length
    Empty,             // fewer than 2 bytes: no flag and checksum (found: its size)
    PartialLastByte,   // turbo or pure data whose last byte sends found bits, not 8
    BadChecksum,       // turbo or pure data: expected the XOR sum computed, found the stored
    UnknownFlag,       // flag byte found, neither header (0x00) nor data (0xFF)
    NotAHeader,        // flag 0x00 but found bytes between flag and sum, not 17
    UnknownHeaderType, // header of type found, not 0 to 3; its data counts as headerless
    HeaderWithoutData, // header (file: its name) with no data block after it
    LengthMismatch,    // header for expected bytes, the data after it holds found; that data
                       // counts as headerless
    TooLong,           // data block with more bytes (found) than a TR-DOS file takes (expected)
    SameName,          // files[file] has the Hobeta file name files[otherFile] has (earlier)
};

struct TapeNote {
    TapeNoteKind kind = TapeNoteKind::NoFileBlock;
    std::size_t block = 0; // the block it is about, counted from 0
    std::uint8_t id = 0;   // the block's .tzx ID (StandardSpeed for a .tap's)
    std::uint64_t expected = 0;
    std::uint64_t found = 0;
    TapeHeader header{};       // HeaderWithoutData, LengthMismatch, UnknownHeaderType
    std::size_t file = 0;      // SameName
    std::size_t otherFile = 0; // SameName
};

struct TapeCatalogue {
    TapeFormat format = TapeFormat::Tap;
    std::size_t blocks = 0;
    std::vector<TapeFile> files; // in tape order
    std::vector<TapeNote> notes; // by block; SameName notes last, in file order
};

// Reads the tape (the whole file) into catalogue, as of format; fileName (the file's name,
// without its directory) names headerless data. A tape that is not Valid lists nothing.
[[nodiscard]] TapeCheck readTape(std::span<const std::uint8_t> tape, TapeFormat format,
                                 std::string_view fileName, TapeCatalogue& catalogue);

// The file's data as its TR-DOS copy holds them, in whole sectors: the tape's bytes, a
// program's trailer, zeros up to the sector's end. out has room for the largest file; returns
// the part written (sectors x 256 bytes).
[[nodiscard]] std::span<const std::uint8_t>
tapeFileSectors(std::span<const std::uint8_t> tape, const TapeFile& file,
                std::span<std::uint8_t, TapeFileMaxBytes> out);

// The file named as a Hobeta file, "ELITE.$C", with zero bytes and '/' (which no file name can
// hold) as '_'. Zero-terminated; returns its length (at most 11).
constexpr std::size_t TapeFileNameSize = HobetaNameSize + 3 + 1;
std::size_t tapeFileName(const TapeFile& file, char (&text)[TapeFileNameSize]);

} // namespace vorlak

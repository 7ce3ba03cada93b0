// The blocks of a tape image, one after another: a .tap's length-prefixed blocks, a .tzx's
// blocks by the length rule of their ID. Every ID has one (IDs the format may add later
// start with a 32-bit length), so a walk passes over any block it does not take. Prints
// nothing and calls nothing of the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlak {

enum class TapeFormat : std::uint8_t { Tap, Tzx };

// The format a file name's extension gives: ".tap" or ".tzx" in any case. False for others.
[[nodiscard]] bool tapeFormatOfName(const char* name, TapeFormat& format);

// .tzx block IDs. A .tap holds standard-speed blocks only.
namespace TzxId {
constexpr std::uint8_t StandardSpeed = 0x10;
constexpr std::uint8_t TurboSpeed = 0x11;
constexpr std::uint8_t PureTone = 0x12;
constexpr std::uint8_t PulseSequence = 0x13;
constexpr std::uint8_t PureData = 0x14;
constexpr std::uint8_t DirectRecording = 0x15;
constexpr std::uint8_t C64RomData = 0x16;
constexpr std::uint8_t C64TurboData = 0x17;
constexpr std::uint8_t CswRecording = 0x18;
constexpr std::uint8_t GeneralizedData = 0x19;
constexpr std::uint8_t Pause = 0x20;
constexpr std::uint8_t GroupStart = 0x21;
constexpr std::uint8_t GroupEnd = 0x22;
constexpr std::uint8_t JumpToBlock = 0x23;
constexpr std::uint8_t LoopStart = 0x24;
constexpr std::uint8_t LoopEnd = 0x25;
constexpr std::uint8_t CallSequence = 0x26;
constexpr std::uint8_t ReturnFromSequence = 0x27;
constexpr std::uint8_t SelectBlock = 0x28;
constexpr std::uint8_t StopIn48K = 0x2A;
constexpr std::uint8_t SignalLevel = 0x2B;
constexpr std::uint8_t TextDescription = 0x30;
constexpr std::uint8_t Message = 0x31;
constexpr std::uint8_t ArchiveInfo = 0x32;
constexpr std::uint8_t HardwareType = 0x33;
constexpr std::uint8_t EmulationInfo = 0x34;
constexpr std::uint8_t CustomInfo = 0x35;
constexpr std::uint8_t Snapshot = 0x40;
constexpr std::uint8_t Glue = 0x5A; // "XTape!" 0x1A and a version, where two files were joined
} // namespace TzxId

// "ZXTape!", 0x1A, then the major and minor version.
constexpr std::uint8_t TzxSignature[] = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
constexpr std::size_t TzxSignatureSize = sizeof TzxSignature;
constexpr std::size_t TzxHeaderSize = TzxSignatureSize + 2;

// True for the IDs the format defines; the others are skipped by the rule for later IDs.
[[nodiscard]] bool isKnownTzxId(std::uint8_t id);

// What a tape's bytes can be wrong with. Anything but Valid leaves the tape unusable.
enum class [[nodiscard]] TapeStatus : std::uint8_t{
    Valid,
    NoSignature, // .tzx: no "ZXTape!" 0x1A header (found: the tape's size)
    PastEnd,     // block runs past the end (expected: its bytes from its start, found: left)
    BadChecksum, // standard-speed block's XOR sum (expected: computed, found: stored)
    TooLong,     // larger than any tape read (expected: the most, found: the size)
};

struct TapeCheck {
    TapeStatus status = TapeStatus::Valid;
    std::size_t block = 0; // PastEnd, BadChecksum: the block, counted from 0
    std::uint64_t expected = 0;
    std::uint64_t found = 0;
};

struct TapeBlock {
    std::size_t index = 0; // counted from 0, every block of a .tzx but glue blocks included
    std::uint8_t id = TzxId::StandardSpeed;
    // Standard, turbo and pure data blocks: the block as the ROM loader reads it (flag byte,
    // bytes, XOR checksum) and how many bits of its last byte are sent. Empty for the others.
    std::span<const std::uint8_t> data{};
    std::uint8_t lastByteBits = 8;
    std::size_t offset = 0; // where data starts inside the tape
};

// A walk over the blocks of one tape.
struct TapeWalk {
    std::span<const std::uint8_t> tape;
    TapeFormat format = TapeFormat::Tap;
    std::size_t position = 0;
    std::size_t nextIndex = 0;
};

// Starts a walk: checks the .tzx header and stands at the first block.
[[nodiscard]] TapeCheck startTapeWalk(TapeWalk& walk, std::span<const std::uint8_t> tape,
                                      TapeFormat format);

enum class TapeStep : std::uint8_t { Block, End, Damaged };

// The next block into block; End after the last, Damaged (with check filled) when a block
// does not fit into what is left of the tape. Glue blocks are passed over.
[[nodiscard]] TapeStep nextTapeBlock(TapeWalk& walk, TapeBlock& block, TapeCheck& check);

} // namespace vorlak

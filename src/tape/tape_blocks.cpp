#include "tape/tape_blocks.h"

#include <cstring>
#include <strings.h>

#include "format/byte_order.h"

namespace vorlak {

namespace {

// How long a .tzx block is: `fixed` bytes after the ID, then `scale` bytes for each unit of
// the count of `countWidth` bytes that stands at `countAt` among them (no count: width 0).
struct LengthRule {
    std::uint8_t fixed = 0;
    std::uint8_t countAt = 0;
    std::uint8_t countWidth = 0;
    std::uint8_t scale = 1;
};

constexpr LengthRule LaterIdRule{4, 0, 4, 1}; // IDs defined after this reader: a 32-bit length

LengthRule lengthRule(std::uint8_t id) {
    switch (id) {
    case TzxId::StandardSpeed: return {4, 2, 2, 1};   // pause, length
    case TzxId::TurboSpeed: return {18, 15, 3, 1};    // timings, last bits, pause, 24-bit length
    case TzxId::PureTone: return {4, 0, 0, 1};        // pulse length, pulses
    case TzxId::PulseSequence: return {1, 0, 1, 2};   // count, then that many 16-bit pulses
    case TzxId::PureData: return {10, 7, 3, 1};       // timings, last bits, pause, 24-bit length
    case TzxId::DirectRecording: return {8, 5, 3, 1}; // sample time, pause, last bits, length
    case TzxId::C64RomData:
    case TzxId::C64TurboData:
    case TzxId::CswRecording:
    case TzxId::GeneralizedData: return {4, 0, 4, 1}; // 32-bit length of the rest
    case TzxId::Pause: return {2, 0, 0, 1};
    case TzxId::GroupStart: return {1, 0, 1, 1}; // name length, name
    case TzxId::GroupEnd: return {0, 0, 0, 1};
    case TzxId::JumpToBlock: return {2, 0, 0, 1};
    case TzxId::LoopStart: return {2, 0, 0, 1};
    case TzxId::LoopEnd: return {0, 0, 0, 1};
    case TzxId::CallSequence: return {2, 0, 2, 2}; // count, then that many 16-bit offsets
    case TzxId::ReturnFromSequence: return {0, 0, 0, 1};
    case TzxId::SelectBlock: return {2, 0, 2, 1}; // 16-bit length of the rest
    case TzxId::StopIn48K: return {4, 0, 4, 1};
    case TzxId::SignalLevel: return {4, 0, 4, 1};
    case TzxId::TextDescription: return {1, 0, 1, 1};
    case TzxId::Message: return {2, 1, 1, 1}; // seconds, text length, text
    case TzxId::ArchiveInfo: return {2, 0, 2, 1};
    case TzxId::HardwareType: return {1, 0, 1, 3}; // count, then 3 bytes each
    case TzxId::EmulationInfo: return {8, 0, 0, 1};
    case TzxId::CustomInfo: return {20, 16, 4, 1}; // 16-byte name, 32-bit length
    case TzxId::Snapshot: return {4, 1, 3, 1};     // type, 24-bit length
    case TzxId::Glue: return {9, 0, 0, 1};
    default: return LaterIdRule;
    }
}

std::uint32_t readCount(const std::uint8_t* p, std::size_t width) {
    std::uint32_t count = 0;
    for (std::size_t i = width; i > 0; --i) count = (count << 8) | p[i - 1];
    return count;
}

TapeStep pastEnd(TapeWalk& walk, TapeCheck& check, std::uint64_t needed) {
    check = {TapeStatus::PastEnd, walk.nextIndex, needed, walk.tape.size() - walk.position};
    return TapeStep::Damaged;
}

} // namespace

bool tapeFormatOfName(const char* name, TapeFormat& format) {
    const std::size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* extension = name + length - 4;
    if (strcasecmp(extension, ".tap") == 0) {
        format = TapeFormat::Tap;
        return true;
    }
    if (strcasecmp(extension, ".tzx") == 0) {
        format = TapeFormat::Tzx;
        return true;
    }
    return false;
}

bool isKnownTzxId(std::uint8_t id) {
    return (id >= TzxId::StandardSpeed && id <= TzxId::GeneralizedData) ||
           (id >= TzxId::Pause && id <= TzxId::SelectBlock) || id == TzxId::StopIn48K ||
           id == TzxId::SignalLevel || (id >= TzxId::TextDescription && id <= TzxId::CustomInfo) ||
           id == TzxId::Snapshot || id == TzxId::Glue;
}

TapeCheck startTapeWalk(TapeWalk& walk, std::span<const std::uint8_t> tape, TapeFormat format) {
    walk = {tape, format, 0, 0};
    if (format == TapeFormat::Tap) return {};
    if (tape.size() < TzxHeaderSize ||
        std::memcmp(tape.data(), TzxSignature, TzxSignatureSize) != 0)
        return {TapeStatus::NoSignature, 0, TzxHeaderSize, tape.size()};
    walk.position = TzxHeaderSize;
    return {};
}

TapeStep nextTapeBlock(TapeWalk& walk, TapeBlock& block, TapeCheck& check) {
    for (;;) {
        const std::size_t left = walk.tape.size() - walk.position;
        if (left == 0) return TapeStep::End;
        const std::uint8_t* at = walk.tape.data() + walk.position;
        block = TapeBlock{};
        block.index = walk.nextIndex;

        if (walk.format == TapeFormat::Tap) {
            if (left < 2) return pastEnd(walk, check, 2);
            const std::size_t length = readLe16(at);
            if (left - 2 < length) return pastEnd(walk, check, 2 + std::uint64_t{length});
            block.offset = walk.position + 2;
            block.data = walk.tape.subspan(block.offset, length);
            walk.position += 2 + length;
            ++walk.nextIndex;
            return TapeStep::Block;
        }

        block.id = at[0];
        const LengthRule rule = lengthRule(block.id);
        if (left - 1 < rule.fixed) return pastEnd(walk, check, 1 + std::uint64_t{rule.fixed});
        const std::uint64_t variable =
            std::uint64_t{readCount(at + 1 + rule.countAt, rule.countWidth)} * rule.scale;
        const std::uint64_t size = 1 + std::uint64_t{rule.fixed} + variable;
        if (size > left) return pastEnd(walk, check, size);
        walk.position += static_cast<std::size_t>(size);
        // A glue block only marks where two tapes were joined: no block of its own in the count.
        if (block.id == TzxId::Glue) continue;

        // The data-carrying blocks end with their data; turbo and pure data say how many bits
        // of the last byte are sent (standard speed sends all 8).
        if (block.id == TzxId::StandardSpeed || block.id == TzxId::TurboSpeed ||
            block.id == TzxId::PureData) {
            block.offset = walk.position - static_cast<std::size_t>(variable);
            block.data = walk.tape.subspan(block.offset, static_cast<std::size_t>(variable));
            if (block.id == TzxId::TurboSpeed) block.lastByteBits = at[1 + 12];
            if (block.id == TzxId::PureData) block.lastByteBits = at[1 + 4];
        }
        ++walk.nextIndex;
        return TapeStep::Block;
    }
}

} // namespace vorlak

// Reading a tape from arbitrary bytes, .tap and .tzx alike. Input: byte 0 picks the format
// (bit 0: .tzx) and, for a .tzx, whether the signature is put in front (bit 1), so the fuzzer
// gets past it to the blocks; the rest is the tape. Every file must lie inside the tape and be
// the TR-DOS copy of its blocks, every note must be worded. With bit 2 set, the tape is also
// written as a file and searched as a folder by the intake ('fuzz.tap/*'): each entry must be
// the next file of the tape as its Hobeta file, as unvorlak's decoding rebuilds it.
#include <cstring>
#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "implode/imploder.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"
#include "intake/tape_text.h"
#include "recover/entry_decode.h"
#include "tape/tape_files.h"

using namespace vorlak;
using fuzz::require;

namespace {

struct State {
    ArchiveImage image;
    EntryBuffers buffers;
    Imploder engine;
    std::array<std::uint8_t, MaxEntrySize> unpacked;
    std::array<std::uint8_t, TapeFileMaxBytes> sectors;
};

// The tape through the intake: its entries are the catalogue's files that '*' matches (no name
// starting with '.'), in tape order, each with its Hobeta fields and data; a file of no sectors
// enters as its 17-byte Hobeta header, a plain file.
void checkIntake(std::span<const std::uint8_t> tape, TapeFormat format,
                 const TapeCatalogue& catalogue) {
    static State state;
    const std::string path =
        fuzz::scratchDirectory() + (format == TapeFormat::Tzx ? "/fuzz.tzx" : "/fuzz.tap");
    fuzz::writeFile(path, tape.data(), tape.size());
    state.image.appendPosition = 0;
    const IntakeOptions options;
    PatternListings listings;
    IntakeContext context{state.image, options, state.engine, state.buffers, listings};
    require(addPattern(context, (path + "/*").c_str()) == IntakeStatus::Added, "room for all");

    const std::uint8_t* image = state.image.bytes.data();
    std::uint32_t at = 0;
    // A tape, like a disk, hides no file: '*' takes names that begin with '.' too.
    for (const TapeFile& file : catalogue.files) {
        require(at + EntryHeaderSize <= state.image.appendPosition, "an entry for each file");
        const std::uint8_t* header = image + at;
        const DecodedEntry decoded =
            decodeEntry(readEntryFields(header), header + EntryHeaderSize, state.unpacked.data());
        require(decoded.check == EntryCheck::Ok, "unvorlak rebuilds the entry");
        const HobetaHeader hobeta = makeHobetaHeader(file);
        const std::span<const std::uint8_t> data = tapeFileSectors(tape, file, state.sectors);
        if (file.sectors == 0) {
            require(decoded.size == HobetaHeaderSize &&
                        std::memcmp(state.unpacked.data(), hobeta.data(), HobetaHeaderSize) == 0,
                    "an empty file as its header");
        } else {
            const std::size_t bytes = file.type == 'B' ? file.start + 4u : file.length;
            require(std::memcmp(header, hobeta.data(), EntryField::Sectors) == 0 &&
                        header[EntryField::Sectors] == file.sectors,
                    "the file's Hobeta fields");
            require(decoded.size == bytes &&
                        std::memcmp(state.unpacked.data(), data.data(), bytes) == 0,
                    "the file's data");
        }
        at +=
            static_cast<std::uint32_t>(EntryHeaderSize) + readLe16(header + EntryField::PackedSize);
    }
    require(at == state.image.appendPosition, "no other entries");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz::silenceStdout(), 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const TapeFormat format = data[0] & 1 ? TapeFormat::Tzx : TapeFormat::Tap;
    std::vector<std::uint8_t> tape;
    if (format == TapeFormat::Tzx && (data[0] & 2)) {
        tape.assign(TzxSignature, TzxSignature + TzxSignatureSize);
        tape.push_back(1);
        tape.push_back(20);
    }
    tape.insert(tape.end(), data + 1, data + size);

    static TapeCatalogue catalogue;
    const TapeCheck check =
        readTape(tape, format, format == TapeFormat::Tzx ? "fuzz.tzx" : "fuzz.tap", catalogue);
    if (data[0] & 4) checkIntake(tape, format, catalogue);
    require((check.status == TapeStatus::Valid) == describeTapeCheck(check).empty(),
            "every damage is described");
    if (check.status != TapeStatus::Valid) {
        require(catalogue.files.empty() && catalogue.notes.empty(), "a damaged tape lists nothing");
        require(check.status != TapeStatus::NoSignature || format == TapeFormat::Tzx,
                "only a .tzx has a signature");
        return 0;
    }

    // The walk alone sees the same number of blocks.
    TapeWalk walk;
    TapeCheck again = startTapeWalk(walk, tape, format);
    TapeBlock block;
    std::size_t blocks = 0;
    while (nextTapeBlock(walk, block, again) == TapeStep::Block) {
        require(block.index == blocks++, "blocks counted one by one");
        require(block.offset + block.data.size() <= tape.size(), "a block inside the tape");
    }
    require(blocks == catalogue.blocks, "the catalogue counts every block");

    static std::array<std::uint8_t, TapeFileMaxBytes> sectors;
    for (const TapeFile& file : catalogue.files) {
        require(file.block < catalogue.blocks, "a file's block is on the tape");
        require(std::uint64_t{file.dataOffset} + file.dataSize + 1 <= tape.size(),
                "data and checksum inside the tape");
        require(file.dataOffset >= 1 && tape[file.dataOffset - 1] == TapeDataFlag,
                "data behind a data flag");
        std::uint8_t sum = TapeDataFlag;
        for (std::size_t i = 0; i < file.dataSize + 1; ++i) sum ^= tape[file.dataOffset + i];
        require(sum == 0, "data with a right checksum");
        const bool program = file.headerBlock != NoBlock &&
                             file.header.kind == static_cast<std::uint8_t>(TapeHeaderKind::Program);
        const std::size_t bytes = file.dataSize + (program ? BasicTrailerSize : 0);
        require(file.sectors == (bytes + SectorSize - 1) / SectorSize, "sectors for the bytes");
        require(file.headerBlock == NoBlock ||
                    (file.headerBlock < file.block && file.header.dataLength == file.dataSize),
                "a header before its data, of its length");
        require(file.type == 'B' || file.type == 'C' || file.type == 'D', "a known type");

        const std::span<const std::uint8_t> copy = tapeFileSectors(tape, file, sectors);
        require(copy.size() == file.sectors * SectorSize, "whole sectors");
        require(std::memcmp(copy.data(), tape.data() + file.dataOffset, file.dataSize) == 0,
                "the tape's bytes first");
        if (program)
            require(copy[file.dataSize] == 0x80 && copy[file.dataSize + 1] == 0xAA &&
                        readLe16(copy.data() + file.dataSize + 2) == file.header.parameter1,
                    "a program's trailer");
        for (std::size_t i = bytes; i < copy.size(); ++i) require(copy[i] == 0, "zeros after");

        char name[TapeFileNameSize];
        const std::size_t length = tapeFileName(file, name);
        require(length >= 3 && length == std::strlen(name) && !std::strchr(name, '/'),
                "a file name");
    }
    std::size_t lastBlock = 0;
    bool sameNames = false;
    for (const TapeNote& note : catalogue.notes) {
        require(note.block < catalogue.blocks, "a note about a block on the tape");
        require(!describeTapeNote(catalogue, note).empty(), "every note is worded");
        if (note.kind == TapeNoteKind::SameName) {
            sameNames = true;
            require(note.otherFile < note.file && note.file < catalogue.files.size(),
                    "a later file named as an earlier one");
            char a[TapeFileNameSize], b[TapeFileNameSize];
            tapeFileName(catalogue.files[note.file], a);
            tapeFileName(catalogue.files[note.otherFile], b);
            require(std::strcmp(a, b) == 0, "the same name");
            continue;
        }
        require(!sameNames, "name notes last");
        require(note.block >= lastBlock, "notes in block order");
        lastBlock = note.block;
    }
    return 0;
}

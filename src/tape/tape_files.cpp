/*
 * Turns the blocks of a tape image into a catalogue of TR-DOS files and notes. readTape walks the
 * blocks in order and hands each to a Reader, which remembers at most one header until the data
 * block that belongs to it arrives. Damage found on the way empties the lists again, so a
 * catalogue is complete or has no files and notes. Data bytes are not copied: a file holds an
 * offset into the tape, and tapeFileSectors later builds its sectors from the same tape bytes.
 */
#include "tape/tape_files.h"

#include <algorithm>
#include <cstring>

#include "format/byte_order.h"

namespace vorlak {

namespace {

// A header block's fields, after its flag byte.
namespace HeaderField {
// Offsets count from the start of the block, where the flag byte is 0. The name fills bytes 2 to
// 11, three 16-bit words fill 12 to 17, and the checksum is byte 18.
constexpr std::size_t Kind = 1;
constexpr std::size_t Name = 2;
constexpr std::size_t DataLength = 12;
constexpr std::size_t Parameter1 = 14;
constexpr std::size_t Parameter2 = 16;
} // namespace HeaderField

// Reads up to byte 17 without a check of its own, so the block must have its full 19 bytes.
// takeLoaderBlock compares the size before a block gets here.
TapeHeader readHeader(std::span<const std::uint8_t> block) {
    TapeHeader header;
    header.kind = block[HeaderField::Kind];
    std::memcpy(header.name.data(), block.data() + HeaderField::Name, TapeNameSize);
    header.dataLength = readLe16(block.data() + HeaderField::DataLength);
    header.parameter1 = readLe16(block.data() + HeaderField::Parameter1);
    header.parameter2 = readLe16(block.data() + HeaderField::Parameter2);
    return header;
}

// The sum covers the flag byte too: flag 0xFF with bytes 0x01 and 0x02 gives 0xFC. Callers leave
// the stored checksum out of the span.
std::uint8_t xorSum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : bytes) sum ^= byte;
    return sum;
}

// Different tape names can become equal here, "a/b" and "a_b" for one. noteSameNames therefore
// compares the finished file names, not the raw bytes.
char nameable(std::uint8_t byte) {
    return byte == 0 || byte == '/' ? '_' : static_cast<char>(byte);
}

// Rounds up: 0 bytes take 0 sectors, 1 to 256 take 1, 257 take 2. The result fits a byte only up
// to TapeFileMaxBytes, which gives 255, so the caller checks that limit first.
std::uint8_t sectorsFor(std::size_t bytes) {
    return static_cast<std::uint8_t>((bytes + SectorSize - 1) / SectorSize);
}

// The 8-character name of headerless data: the tape file's name without its extension, cut
// so that the block number fits after it.
std::array<std::uint8_t, HobetaNameSize> headerlessName(std::string_view fileName,
                                                        std::size_t block) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string_view::npos) fileName = fileName.substr(0, dot);
    char number[24];
    std::size_t digits = 0;
    // Digits come out lowest first and are turned round below. The do loop gives block 0 its one
    // digit.
    do {
        number[digits++] = static_cast<char>('0' + block % 10);
        block /= 10;
    } while (block != 0 && digits < HobetaNameSize);
    std::array<std::uint8_t, HobetaNameSize> name;
    name.fill(' ');
    // The number takes its place first and the name gets the rest: "manicminer" and block 12 leave
    // room for 6 characters and give "manicm12". A shorter name is followed by the number at once,
    // then by spaces.
    const std::size_t kept = std::min(fileName.size(), HobetaNameSize - digits);
    std::memcpy(name.data(), fileName.data(), kept);
    for (std::size_t i = 0; i < digits; ++i)
        name[kept + i] = static_cast<std::uint8_t>(number[digits - 1 - i]);
    return name;
}

// Builds the catalogue from the blocks, pairing each header with the data block after it.
struct Reader {
    std::span<const std::uint8_t> tape;
    std::string_view fileName;
    TapeCatalogue& catalogue;
    bool pending = false; // a header waits for its data
    // The three fields below are meaningful only while pending is true; they are not cleared with
    // it.
    std::size_t pendingBlock = 0;
    std::uint8_t pendingId = 0;
    TapeHeader pendingHeader{};

    void note(TapeNoteKind kind, const TapeBlock& block, std::uint64_t expected = 0,
              std::uint64_t found = 0) {
        TapeNote n;
        n.kind = kind;
        n.block = block.index;
        n.id = block.id;
        n.expected = expected;
        n.found = found;
        catalogue.notes.push_back(n);
    }

    void noteHeader(TapeNoteKind kind, std::size_t block, std::uint8_t id, const TapeHeader& header,
                    std::uint64_t expected = 0, std::uint64_t found = 0) {
        TapeNote n;
        n.kind = kind;
        n.block = block;
        n.id = id;
        n.header = header;
        n.expected = expected;
        n.found = found;
        catalogue.notes.push_back(n);
    }

    // Called when another header arrives and when the tape ends, the two points at which a waiting
    // header can no longer get its data.
    void dropPendingHeader() {
        if (pending)
            noteHeader(TapeNoteKind::HeaderWithoutData, pendingBlock, pendingId, pendingHeader);
        pending = false;
    }

    void takeHeader(const TapeBlock& block) {
        // Must come before the new header is stored, or the older one would be overwritten without
        // a note.
        dropPendingHeader();
        const TapeHeader header = readHeader(block.data);
        // Keeps the switch in takeData within the four known kinds. With nothing left pending, the
        // data block that follows is listed as headerless.
        if (header.kind > static_cast<std::uint8_t>(TapeHeaderKind::Code)) {
            noteHeader(TapeNoteKind::UnknownHeaderType, block.index, block.id, header, 0,
                       header.kind);
            return;
        }
        pending = true;
        pendingBlock = block.index;
        pendingId = block.id;
        pendingHeader = header;
    }

    void takeData(const TapeBlock& block) {
        // Without flag and checksum. takeLoaderBlock has already made sure that there are at least
        // 2 bytes, so this cannot wrap below zero.
        const std::size_t size = block.data.size() - 2;
        TapeFile file;
        file.block = block.index;
        // One past the flag byte. The 32-bit casts lose nothing, since readTape refuses tapes
        // above 16 MiB.
        file.dataOffset = static_cast<std::uint32_t>(block.offset + 1);
        file.dataSize = static_cast<std::uint32_t>(size);
        if (pending && pendingHeader.dataLength != size) {
            noteHeader(TapeNoteKind::LengthMismatch, pendingBlock, pendingId, pendingHeader,
                       pendingHeader.dataLength, size);
            // Sends the data down the headerless branch below, so a header that does not match
            // gives it neither name nor type.
            pending = false;
        }
        // Bytes the file takes on disk, which for a program is more than dataSize.
        std::size_t bytes = size;
        if (pending) {
            const TapeHeader& header = pendingHeader;
            file.headerBlock = pendingBlock;
            file.header = header;
            std::memcpy(file.name.data(), header.name.data(), HobetaNameSize);
            switch (static_cast<TapeHeaderKind>(header.kind)) {
            case TapeHeaderKind::Program:
                file.type = 'B';
                file.start = header.dataLength;
                file.length = header.parameter2;
                // The trailer counts towards both the size limit and the sectors: a program of 510
                // bytes needs 514 and so takes 3 sectors, not 2.
                bytes += BasicTrailerSize;
                break;
            case TapeHeaderKind::NumberArray:
            case TapeHeaderKind::CharacterArray:
                file.type = 'D';
                file.start = header.parameter1;
                file.length = header.dataLength;
                break;
            case TapeHeaderKind::Code:
                file.type = 'C';
                file.start = header.parameter1;
                file.length = header.dataLength;
                break;
            }
            pending = false;
        } else {
            file.name = headerlessName(fileName, block.index);
            file.type = 'C';
            file.start = 0;
            // The clamp only keeps the cast in range; a size above 0xFFFF is also above
            // TapeFileMaxBytes, so such a file is dropped just below.
            file.length = static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF));
        }
        // The header has been used up by now, so a later data block cannot be paired with it.
        if (bytes > TapeFileMaxBytes) {
            note(TapeNoteKind::TooLong, block, TapeFileMaxBytes, bytes);
            return;
        }
        file.sectors = sectorsFor(bytes);
        catalogue.files.push_back(file);
    }

    // A standard, turbo or pure data block. False when it damages the tape: a standard-speed
    // block with a wrong sum.
    bool takeLoaderBlock(const TapeBlock& block, TapeCheck& check) {
        const std::span<const std::uint8_t> data = block.data;
        const bool standard = block.id == TzxId::StandardSpeed;
        // Comes first because the checksum and flag reads below need both bytes to exist.
        if (data.size() < 2) {
            note(TapeNoteKind::Empty, block, 2, data.size());
            return true;
        }
        // Checked before the sum, because the last byte is the checksum and here not all of its
        // bits are sent.
        if (block.lastByteBits != 8) {
            note(TapeNoteKind::PartialLastByte, block, 8, block.lastByteBits);
            return true;
        }
        const std::uint8_t stored = data.back();
        const std::uint8_t computed = xorSum(data.first(data.size() - 1));
        if (stored != computed) {
            // A wrong sum in a standard-speed block ends the reading of the whole tape; in turbo
            // or pure data it costs only that block.
            if (standard) {
                check = {TapeStatus::BadChecksum, block.index, computed, stored};
                return false;
            }
            note(TapeNoteKind::BadChecksum, block, computed, stored);
            return true;
        }
        switch (data[0]) {
        case TapeHeaderFlag:
            if (data.size() == TapeHeaderBlockSize) {
                takeHeader(block);
            } else {
                note(TapeNoteKind::NotAHeader, block, TapeHeaderBlockSize - 2, data.size() - 2);
            }
            break;
        case TapeDataFlag: takeData(block); break;
        default: note(TapeNoteKind::UnknownFlag, block, 0, data[0]); break;
        }
        return true;
    }

    // Leaves a pending header alone, so a pause or a text between a header and its data does not
    // part them.
    void takeOtherBlock(const TapeBlock& block) {
        switch (block.id) {
        case TzxId::PureTone:
        case TzxId::PulseSequence:
        case TzxId::DirectRecording:
        case TzxId::C64RomData:
        case TzxId::C64TurboData:
        case TzxId::CswRecording:
        case TzxId::GeneralizedData:
        case TzxId::Snapshot: note(TapeNoteKind::NoFileBlock, block); break;
        default:
            // Pauses, groups, jumps, loops, texts and the like play no data.
            if (!isKnownTzxId(block.id)) note(TapeNoteKind::UnknownBlock, block);
            break;
        }
    }

    // Files that would carry one Hobeta file name: each later one named with the first.
    void noteSameNames() {
        std::vector<std::uint32_t> order(catalogue.files.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::vector<std::array<char, TapeFileNameSize>> names(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            char text[TapeFileNameSize];
            tapeFileName(catalogue.files[i], text);
            std::memcpy(names[i].data(), text, TapeFileNameSize);
        }
        // Sorts indices, not files, so the catalogue stays in tape order. Stability keeps equal
        // names in that order, which makes the first of each run the earliest file.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::strcmp(names[a].data(), names[b].data()) < 0;
        });
        std::vector<TapeNote> same;
        // With names A, B, A the order is 0, 2, 1: file 2 is noted against file 0, then B starts a
        // run of its own. Three equal names give two notes, both pointing to the first.
        for (std::size_t i = 1, first = 0; i < order.size(); ++i) {
            if (std::strcmp(names[order[i]].data(), names[order[first]].data()) != 0) {
                first = i;
                continue;
            }
            TapeNote n;
            n.kind = TapeNoteKind::SameName;
            n.file = order[i];
            n.otherFile = order[first];
            n.block = catalogue.files[order[i]].block;
            same.push_back(n);
        }
        // Back from name order to file order. Each file has at most one such note, so no two
        // compare equal.
        std::sort(same.begin(), same.end(),
                  [](const TapeNote& a, const TapeNote& b) { return a.file < b.file; });
        catalogue.notes.insert(catalogue.notes.end(), same.begin(), same.end());
    }
};

} // namespace

TapeCheck readTape(std::span<const std::uint8_t> tape, TapeFormat format, std::string_view fileName,
                   TapeCatalogue& catalogue) {
    // Reset before the first return, so a refused tape does not leave an earlier tape's list
    // behind.
    catalogue.format = format;
    catalogue.blocks = 0;
    catalogue.files.clear();
    catalogue.notes.clear();
    if (tape.size() > TapeMaxSize) return {TapeStatus::TooLong, 0, TapeMaxSize, tape.size()};
    TapeWalk walk;
    TapeCheck check = startTapeWalk(walk, tape, format);
    if (check.status != TapeStatus::Valid) return check;

    Reader reader{tape, fileName, catalogue};
    TapeBlock block;
    for (;;) {
        const TapeStep step = nextTapeBlock(walk, block, check);
        if (step == TapeStep::End) break;
        // After a Damaged step this value is not used; fine is false then and check already says
        // what is wrong.
        const bool loader = block.id == TzxId::StandardSpeed || block.id == TzxId::TurboSpeed ||
                            block.id == TzxId::PureData;
        bool fine = step == TapeStep::Block;
        if (fine && loader) {
            fine = reader.takeLoaderBlock(block, check);
        } else if (fine) {
            reader.takeOtherBlock(block);
        }
        if (!fine) {
            // Damage anywhere makes the whole tape unusable, as a damaged disk image is.
            catalogue.files.clear();
            catalogue.notes.clear();
            return check;
        }
    }
    catalogue.blocks = walk.nextIndex;
    // Has to precede the sort, since a header left at the end adds a note that belongs at its own
    // block.
    reader.dropPendingHeader();
    // Notes about a header come when its data block does or does not: put them in block order.
    std::stable_sort(catalogue.notes.begin(), catalogue.notes.end(),
                     [](const TapeNote& a, const TapeNote& b) { return a.block < b.block; });
    // After the sort, so that these notes stay last instead of mixing with those about blocks.
    reader.noteSameNames();
    return check;
}

// The tape must be the one the file was read from. A program of 300 bytes has 2 sectors: data in 0
// to 299, the trailer in 300 to 303, zeros up to 511.
std::span<const std::uint8_t> tapeFileSectors(std::span<const std::uint8_t> tape,
                                              const TapeFile& file,
                                              std::span<std::uint8_t, TapeFileMaxBytes> out) {
    const std::size_t size = std::size_t{file.sectors} * SectorSize;
    std::memcpy(out.data(), tape.data() + file.dataOffset, file.dataSize);
    std::size_t at = file.dataSize;
    // Both tests are needed: a headerless file keeps a default header, whose kind 0 is the same as
    // Program.
    if (file.headerBlock != NoBlock &&
        file.header.kind == static_cast<std::uint8_t>(TapeHeaderKind::Program)) {
        out[at++] = BasicTrailerMark[0];
        out[at++] = BasicTrailerMark[1];
        writeLe16(out.data() + at, file.header.parameter1);
        at += 2;
    }
    // Clears the rest of the last sector, so bytes left in out from an earlier file do not reach
    // the copy.
    std::memset(out.data() + at, 0, size - at);
    return out.first(size);
}

std::size_t tapeFileName(const TapeFile& file, char (&text)[TapeFileNameSize]) {
    const std::size_t length = writeHobetaFileName(file, nameable, text);
    text[length] = '\0';
    return length;
}

} // namespace vorlak

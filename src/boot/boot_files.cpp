/*
 * Builds the two boot files in memory and merges them into a disk image held in memory. Building
 * turns generated text into tokens, appends the trailer and copies the unpacker's code; placing
 * needs the result of a successful build. Placing first decides for each of three catalogue names
 * whether its first copy can be overwritten where it is, and gathers the other removals and
 * additions into a single replacement. Only then does it overwrite the refreshed files, in the new
 * image, so the source image is never altered.
 */
#include "boot/boot_files.h"

#include <algorithm>
#include <cstdio>

#include "boot/basic_program.h"
#include "image/catalogue_write.h"
#include "image/trdos_disk.h"

namespace vorlak {

namespace {

using Name = std::array<std::uint8_t, HobetaNameSize>;
// Padded with spaces to the full eight bytes, because lookups compare whole name fields.
constexpr Name BootName = {'b', 'o', 'o', 't', ' ', ' ', ' ', ' '};
constexpr Name UnpackerName = {'u', 'n', 'v', 'o', 'r', 'l', 'a', 'k'};

// A BASIC file's data: the program, then 0x80 0xAA and the autostart line.
constexpr std::uint8_t BasicTrailer[] = {0x80, 0xAA};
// The two marker bytes and a two-byte line number: four bytes.
constexpr std::size_t BasicTrailerSize = sizeof BasicTrailer + 2;
// The program's first line: number, length, the REM token, then the mark.
constexpr std::size_t LineHeadSize = 4;
constexpr std::uint8_t TokenRem = 0xEA;

// Rounds up to whole sectors: 256 bytes take one, 257 take two. The result is one byte, so callers
// must bound the size first.
constexpr std::uint8_t sectorsFor(std::size_t bytes) {
    return static_cast<std::uint8_t>((bytes + SectorSize - 1) / SectorSize);
}

// The first entry TR-DOS would find under name and type, or catalogue.count.
std::size_t findLive(const ImageCatalogue& catalogue, const Name& name, std::uint8_t type) {
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        if (!entry.deleted && entry.type == type && entry.name == name) return i;
    }
    return catalogue.count;
}

// True when no other entry's sectors share one with entry at: a damaged .trd may hold files
// that overlap, and rewriting such a file in place would change the other.
bool standsAlone(const ImageCatalogue& catalogue, std::size_t at) {
    const ImageEntry& entry = catalogue.entries[at];
    // Deleted entries are compared too, so one that shares sectors also rules out a rewrite in
    // place. Ranges are half-open: files that merely touch do not overlap.
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& other = catalogue.entries[i];
        if (i != at && other.dataOffset < entry.dataOffset + entry.dataSize &&
            entry.dataOffset < other.dataOffset + other.dataSize)
            return false;
    }
    return true;
}

// The data is a view into the caller's BootFiles, not a copy.
struct Placed {
    HobetaFields fields;
    std::span<const std::uint8_t> data; // fields.sectors x 256 bytes
    bool isBoot = false;
};

} // namespace

std::size_t writeBootProgramText(std::array<char, BootProgramTextSize>& text) {
    const int n = std::snprintf(
        text.data(), text.size(),
        "%u REM %.*s\n"
        "20 CLEAR %u\n"
        "30 RANDOMIZE USR %u: REM :\\{0xef}\"unvorlak\"\\{0xaf}\n"
        "40 LET n=USR %u: LET r=PEEK %u\n"
        "50 IF r=%u THEN PRINT \"Files written: \";n: STOP\n"
        "60 IF r=%u THEN PRINT \"Disk full. Files written: \";n: STOP\n"
        "70 IF r=%u THEN PRINT \"A damaged entry was skipped.\": PRINT \"Files written: \";n: "
        "STOP\n"
        "80 IF r=%u THEN PRINT \"No archive on this disk\": STOP\n"
        "90 PRINT \"Unpacker error \";r\n",
        unsigned{BootAutostartLine}, static_cast<int>(BootProgramMark.size()),
        BootProgramMark.data(), kUnpackerWorkStart - 1u, unsigned{TrdosBasicEntry},
        unsigned{kUnpackerExtractForBasic}, unsigned{kUnpackerOutcome}, unsigned{kUnpackerDone},
        unsigned{kUnpackerDiskFull}, unsigned{kUnpackerDamaged}, unsigned{kUnpackerNoArchive});
    // snprintf returns the length it wanted, which may exceed the buffer. The cap, 1023 here,
    // keeps the caller's view inside the text and off the closing zero.
    return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), text.size() - 1);
}

bool makeBootFiles(BootFiles& files) {
    // Clearing everything first leaves zeros after the last byte of each file's final sector.
    files = BootFiles{};
    std::array<char, BootProgramTextSize> text{};
    const std::size_t textSize = writeBootProgramText(text);
    // The tokeniser gets four bytes less than the buffer, 1020 of 1024, so the trailer fits behind
    // any program it accepts.
    const BasicResult program = tokeniseBasic(
        {text.data(), textSize},
        std::span(files.programSectors).first(files.programSectors.size() - BasicTrailerSize));
    if (program.outcome != BasicOutcome::Done) return false;
    std::uint8_t* trailer = files.programSectors.data() + program.size;
    trailer[0] = BasicTrailer[0];
    trailer[1] = BasicTrailer[1];
    trailer[2] = static_cast<std::uint8_t>(BootAutostartLine & 0xFF);
    trailer[3] = static_cast<std::uint8_t>(BootAutostartLine >> 8);
    // No variables follow the program: both lengths are the program's.
    files.program.name = BootName;
    files.program.type = 'B';
    files.program.start = static_cast<std::uint16_t>(program.size);
    files.program.length = static_cast<std::uint16_t>(program.size);
    // The trailer counts towards the sectors but not the length: a 510-byte program keeps length
    // 510 yet takes three sectors, since 514 bytes must be stored.
    files.program.sectors = sectorsFor(program.size + BasicTrailerSize);

    const std::span<const std::uint8_t> code = unpackerCode();
    // Must come before the copy: this limit is what codeSectors was sized for.
    if (code.empty() || code.size() > UnpackerMaxSize) return false;
    std::copy(code.begin(), code.end(), files.codeSectors.begin());
    files.code.name = UnpackerName;
    files.code.type = 'C';
    files.code.start = kUnpackerStart;
    files.code.length = static_cast<std::uint16_t>(code.size());
    files.code.sectors = sectorsFor(code.size());
    return true;
}

bool isOurBootProgram(std::span<const std::uint8_t> data) {
    // The size is tested first so the later reads stay in bounds: 4 + 1 + 11 = 16 bytes. Text
    // after the mark is not compared, so a program with different later lines still counts as
    // ours.
    return data.size() >= LineHeadSize + 1 + BootProgramMark.size() &&
           data[LineHeadSize] == TokenRem &&
           std::equal(BootProgramMark.begin(), BootProgramMark.end(),
                      data.begin() + LineHeadSize + 1);
}

BootPlacement placeBootFiles(const DiskBytes& disk, ImageFormat format, const BootFiles& files,
                             DiskBytes& result) {
    BootPlacement placement;
    ImageCatalogue catalogue;
    if (readImage(disk.content(), format, catalogue).status != ImageStatus::Valid) {
        placement.outcome = BootPlaceOutcome::BadImage;
        return placement;
    }
    const std::span<const std::uint8_t> program(files.programSectors.data(),
                                                files.program.sectors * SectorSize);
    HobetaFields basicUnpacker = files.program;
    basicUnpacker.name = UnpackerName;
    const Placed ours[] = {
        {files.program, program, true},
        {basicUnpacker, program, false},
        {files.code, {files.codeSectors.data(), files.code.sectors * SectorSize}, false},
    };
    constexpr std::size_t OurCount = std::size(ours);

    // Every live copy of a file of ours goes but the first, which is refreshed where it is
    // when the new one takes as many sectors: TR-DOS loads the first copy it finds.
    std::array<std::uint8_t, DiskMaxFiles> removed{};
    std::size_t removedCount = 0;
    std::array<MemoryVolume, OurCount> added{};
    std::size_t addedCount = 0;
    std::array<bool, OurCount> inPlace{};
    for (std::size_t k = 0; k < OurCount; ++k) {
        const Placed& file = ours[k];
        // Filled in catalogue order, so copies[0] is the one TR-DOS finds.
        std::array<std::uint8_t, DiskMaxFiles> copies{};
        std::size_t copyCount = 0;
        bool theirs = false;
        for (std::size_t i = 0; i < catalogue.count; ++i) {
            const ImageEntry& entry = catalogue.entries[i];
            if (entry.deleted || entry.type != file.fields.type || entry.name != file.fields.name)
                continue;
            copies[copyCount++] = static_cast<std::uint8_t>(i);
            if (file.isBoot && !isOurBootProgram(imageEntryData(disk.content(), entry)))
                theirs = true;
        }
        // A disk with a boot of its own keeps every boot it has: which one runs stays as it was.
        if (theirs) {
            placement.bootKept = true;
            continue;
        }
        std::size_t first = 0;
        // With three copies, a first one that qualifies stays and two are removed; otherwise all
        // three are removed and one is added.
        if (copyCount > 0 && catalogue.entries[copies[0]].sectors == file.fields.sectors &&
            standsAlone(catalogue, copies[0])) {
            inPlace[k] = true;
            first = 1;
        }
        // The three name and type pairs differ, so no entry is listed twice and the array can't
        // overflow.
        for (std::size_t c = first; c < copyCount; ++c) removed[removedCount++] = copies[c];
        if (!inPlace[k]) added[addedCount++] = {makeHobetaHeader(file.fields), file.data};
    }
    // Called even when both lists are empty, because the refresh below edits result, not disk.
    placement.room = replaceDiskFiles(disk, catalogue, std::span(removed.data(), removedCount),
                                      std::span(added.data(), addedCount), result);
    if (!placement.room.fits) {
        placement.outcome = BootPlaceOutcome::NoRoom;
        return placement;
    }

    if (std::find(inPlace.begin(), inPlace.end(), true) != inPlace.end()) {
        // The files refreshed in place are where they were; an .scl may have dropped entries
        // before them, so they are looked up again.
        const ImageStatus status = readImage(result.content(), format, catalogue).status;
        if (status != ImageStatus::Valid) {
            placement.outcome = BootPlaceOutcome::BadImage;
            return placement;
        }
        for (std::size_t k = 0; k < OurCount; ++k) {
            if (!inPlace[k]) continue;
            // Later copies were removed above, so the first match is the one to refresh.
            const std::size_t at = findLive(catalogue, ours[k].fields.name, ours[k].fields.type);
            const ImageEntry& entry = catalogue.entries[at];
            // A .trd catalogue opens the image, with entry 3 at byte 48. In an .scl, the point
            // where the headers of the first at files end is where header at begins.
            std::uint8_t* fields =
                result.bytes.data() +
                (format == ImageFormat::Trd ? at * TrdEntrySize : sclDataStart(at));
            writeCatalogueFields(fields, ours[k].fields);
            std::copy(ours[k].data.begin(), ours[k].data.end(),
                      result.bytes.begin() + entry.dataOffset);
        }
        if (format == ImageFormat::Scl) {
            // The old checksum no longer matches the edited bytes, so it is cut off and the image
            // sealed again.
            result.size = sealSclImage(result.bytes.data(), result.size - SclChecksumSize);
        }
    }
    // Compared byte by byte, so refreshing files with identical contents reports no change.
    placement.changed = !std::ranges::equal(disk.content(), result.content());
    return placement;
}

} // namespace vorlak

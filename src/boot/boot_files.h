// The files that let a Spectrum unpack a disk's archive by itself: the BASIC program "boot"
// (TR-DOS runs it when the user types RUN), the same program as "unvorlak" (RUN "unvorlak"
// works on any disk), and the CODE file "unvorlak", the unpacker. Their bytes, and their place
// in a disk image beside the archive.
//
// The program is ours when its first line is a REM that opens with BootProgramMark; a disk
// with a "boot" without the mark has a boot of its own, and every "boot" it has is left alone.
// The two "unvorlak" files are always ours. The first copy of a file of ours on the disk (the
// one TR-DOS finds) is refreshed where it is when the new one takes as many sectors; every
// other copy goes (a .trd marks it deleted and keeps its sectors), and unless the first was
// refreshed the new one is added behind the last file. No other file moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/hobeta_header.h"
#include "image/image_reader.h"
#include "image/image_update.h"
#include "unpacker/unpacker_code.h"

namespace vorlak {

inline constexpr std::string_view BootProgramMark = "vorlak boot";
inline constexpr std::uint16_t BootAutostartLine = 10;
// RANDOMIZE USR 15619 hands the rest of the line (REM : LOAD "unvorlak" CODE) to TR-DOS.
inline constexpr std::uint16_t TrdosBasicEntry = 15619;

// The program as text for the BASIC tokeniser (boot/basic_program.h); returns its length. The
// text holds the unpacker's addresses and outcomes from unpacker/unpacker_code.h.
constexpr std::size_t BootProgramTextSize = 1024;
std::size_t writeBootProgramText(std::array<char, BootProgramTextSize>& text);

constexpr std::size_t BootProgramMaxSectors = 4;
// The CODE file loads at kUnpackerStart and must end below the UDGs at 0xFF58.
constexpr std::size_t UnpackerMaxSize = 0xFF58 - kUnpackerStart;
constexpr std::size_t UnpackerMaxSectors = (UnpackerMaxSize + SectorSize - 1) / SectorSize;

// The two files' fields and sectors (zero after the last byte): the BASIC program (saved as
// "boot" and as "unvorlak") with its TR-DOS trailer 0x80 0xAA and the autostart line, and the
// unpacker.
struct BootFiles {
    HobetaFields program{};
    std::array<std::uint8_t, BootProgramMaxSectors * SectorSize> programSectors{};
    HobetaFields code{};
    std::array<std::uint8_t, UnpackerMaxSectors * SectorSize> codeSectors{};
};

// Builds files from the program text and unpackerCode(); false when either does not fit.
[[nodiscard]] bool makeBootFiles(BootFiles& files);

// True when a BASIC file's data (its sectors) is a boot program this system wrote.
[[nodiscard]] bool isOurBootProgram(std::span<const std::uint8_t> data);

enum class BootPlaceOutcome : std::uint8_t {
    Placed,   // result holds the image with the files in it
    NoRoom,   // room says what is missing; result is left alone
    BadImage, // the image given is not one readImage accepts
};

struct [[nodiscard]] BootPlacement {
    BootPlaceOutcome outcome = BootPlaceOutcome::Placed;
    DiskRoom room;         // what the files added behind the last one need and find
    bool bootKept = false; // the disk has a "boot" of its own, left as it was
    bool changed = false;  // result differs from the image given
};

// Writes to result the image disk (of format) with the files placed as described above.
[[nodiscard]] BootPlacement placeBootFiles(const DiskBytes& disk, ImageFormat format,
                                           const BootFiles& files, DiskBytes& result);

} // namespace vorlak

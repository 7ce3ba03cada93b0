// A Spectrum BASIC program as text, as LIST shows it: each line's number right-aligned in five
// columns, keywords spelt out with the spaces the Spectrum puts around them, numbers as typed
// (their hidden 5-byte form is left out). Characters that have no plain ASCII form are written
// in zmakebas's escapes, so that zmakebas reads the text back into the same program: ` for the
// pound sign, \* for the copyright sign, \a to \u for the UDGs, two-character drawings for the
// block graphics ("\':"), \\ for a backslash, \{n} for control codes and their parameters, and
// for keyword bytes inside strings and REM text (which zmakebas leaves as letters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "show/trdos_file.h"

namespace vorlak {

// Takes the listing a piece at a time, whole lines in order.
struct TextSink {
    void (*write)(void* context, const char* text, std::size_t size) = nullptr;
    void* context = nullptr;
};

// The parts of a BASIC file's data.
struct BasicParts {
    std::span<const std::uint8_t> program;   // the program's lines: `length` bytes
    std::span<const std::uint8_t> variables; // the variables after it: `start` - `length` bytes
    bool autostart = false;                  // the file names a line to run from
    std::uint16_t autostartLine = 0;
    bool cut = false; // the data stop short of what the fields say the file holds
};

// Splits a BASIC file (type 'B': `start` = program and variables, `length` = program) into its
// parts. The autostart line comes from the 4 bytes after the variables: 0x80, 0xAA, the line.
[[nodiscard]] BasicParts basicParts(const TrdosFile& file);

struct BasicListing {
    std::size_t lines = 0; // lines listed
    bool cut = false;      // the last line's length runs past the program: listed as far as it goes
};

// Lists program (the lines alone, no variables) through sink.
BasicListing listBasic(std::span<const std::uint8_t> program, TextSink sink);

} // namespace vorlak

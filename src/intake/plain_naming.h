// Made-up TR-DOS fields for a plain file: name and type from the file's name, and the counter
// that renames its pieces.
#pragma once

#include <cstdint>

#include "intake/intake_options.h"

namespace vorlak {

// Fills name (8 bytes), type and start of a 14-byte working header from the path's file name
// and the options; length and sectors are left to the caller.
void makePlainHeader(const char* path, const IntakeOptions& options, std::uint8_t* header);

// The counter in the last positions of a piece's name, counting pieces in bijective base 26.
struct PieceCounter {
    std::uint8_t base = 'A'; // 'a' when the name's eighth character is an upper-case letter
    std::uint8_t positions = 0;
};

[[nodiscard]] PieceCounter startPieceCounter(const std::uint8_t* name);

// Turns the name of piece n into the name of piece n + 1.
void advancePieceName(std::uint8_t* name, PieceCounter& counter);

} // namespace vorlak

// What reading a tape came to, worded for the one-line warnings that name the tape.
#pragma once

#include <string>

#include "tape/tape_files.h"

namespace vorlak {

// Why the tape is damaged, as the tail of "Warning: skipping damaged tape PATH: ".
[[nodiscard]] std::string describeTapeCheck(const TapeCheck& check);

// A note of catalogue, as the tail of "Warning: tape PATH: ": "skipping block 3 (pure tone):
// it holds no file", "block 4 \"part2\" and block 2 \"part1\" both become part.$C". Name bytes
// are as on the tape; the printing shows control bytes safely.
[[nodiscard]] std::string describeTapeNote(const TapeCatalogue& catalogue, const TapeNote& note);

} // namespace vorlak

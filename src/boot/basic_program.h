// Spectrum BASIC from text: program lines as the Spectrum stores them (line number, length,
// tokens, numbers with their hidden five-byte form, a closing 0x0D). The text is written as for
// the Debian tool zmakebas, in the part of its language a small loader needs:
//   - one line of BASIC per text line, opening with its number; blank lines and lines that
//     start with '#' are skipped;
//   - keywords in any case (the space inside GO TO, GO SUB, DEF FN, OPEN #, CLOSE # may be
//     left out), the operators <=, >=, <>, variables, integer literals 0 to 65535, strings;
//   - spaces outside strings and REM text are dropped, as the Spectrum's own editor stores
//     them; the text of a REM (after the one space that follows REM) is kept as it stands;
//   - escapes in strings and REM text: \{n} (decimal or 0x hex) for byte n, \\ for '\', and a
//     backquote for the pound sign.
// Anything outside that part (fractions, exponents, BIN, DEF FN, other escapes) is refused
// rather than stored in a form the Spectrum would read differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorlak {

enum class BasicOutcome : std::uint8_t {
    Done,
    NoLineNumber, // a line does not open with a number from 1 to 9999
    Unsupported,  // something outside the part of the language described above
    Unclosed,     // a string without its closing quote
    TooLong,      // the program does not fit in the output
};

struct [[nodiscard]] BasicResult {
    BasicOutcome outcome = BasicOutcome::Done;
    std::size_t size = 0; // Done: the program's bytes in the output
    std::size_t line = 0; // otherwise: the text line (from 1) that failed
};

// Tokenises text into out.
[[nodiscard]] BasicResult tokeniseBasic(std::string_view text, std::span<std::uint8_t> out);

} // namespace vorlak

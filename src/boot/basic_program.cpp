#include "boot/basic_program.h"

#include <array>

namespace vorlak {

namespace {

// The keywords of the 48K Spectrum, by token from 0xA5 on.
constexpr std::uint8_t FirstToken = 0xA5;
constexpr std::array<std::string_view, 0x100 - FirstToken> Keywords = {
    "RND",     "INKEY$", "PI",     "FN",       "POINT",     "SCREEN$", "ATTR",   "AT",
    "TAB",     "VAL$",   "CODE",   "VAL",      "LEN",       "SIN",     "COS",    "TAN",
    "ASN",     "ACS",    "ATN",    "LN",       "EXP",       "INT",     "SQR",    "SGN",
    "ABS",     "PEEK",   "IN",     "USR",      "STR$",      "CHR$",    "NOT",    "BIN",
    "OR",      "AND",    "<=",     ">=",       "<>",        "LINE",    "THEN",   "TO",
    "STEP",    "DEF FN", "CAT",    "FORMAT",   "MOVE",      "ERASE",   "OPEN #", "CLOSE #",
    "MERGE",   "VERIFY", "BEEP",   "CIRCLE",   "INK",       "PAPER",   "FLASH",  "BRIGHT",
    "INVERSE", "OVER",   "OUT",    "LPRINT",   "LLIST",     "STOP",    "READ",   "DATA",
    "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",       "REM",     "FOR",    "GO TO",
    "GO SUB",  "INPUT",  "LOAD",   "LIST",     "LET",       "PAUSE",   "NEXT",   "POKE",
    "PRINT",   "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",      "CLS",    "DRAW",
    "CLEAR",   "RETURN", "COPY",
};
constexpr std::uint8_t TokenBin = 0xC4;
constexpr std::uint8_t TokenDefFn = 0xCE;
constexpr std::uint8_t TokenRem = 0xEA;

// A number's hidden form follows its digits: this marker, then five bytes. An integer from
// -65535 to 65535 takes the short form: 0, the sign byte, the value's two bytes, 0.
constexpr std::uint8_t NumberMarker = 0x0E;
constexpr std::uint32_t MaxInteger = 65535;
constexpr std::uint8_t LineEnd = 0x0D;
constexpr std::uint8_t PoundSign = 0x60;
constexpr unsigned MaxLineNumber = 9999;

constexpr bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The bytes written so far, never past the end of the output.
struct Writer {
    std::span<std::uint8_t> out;
    std::size_t size = 0;
    bool full = false;

    void put(std::uint8_t byte) {
        if (size < out.size()) {
            out[size++] = byte;
        } else {
            full = true;
        }
    }
};

// The length of the text from at that spells keyword (letters in any case; a space in the
// keyword may be left out), or 0. A keyword ending in a letter does not match the start of a
// longer word.
std::size_t keywordLength(std::string_view text, std::size_t at, std::string_view keyword) {
    std::size_t i = at;
    for (const char k : keyword) {
        if (k == ' ') {
            if (i < text.size() && text[i] == ' ') ++i;
            continue;
        }
        if (i >= text.size() || upper(text[i]) != k) return 0;
        ++i;
    }
    if (isLetter(keyword.back()) && i < text.size() && isLetter(text[i])) return 0;
    return i - at;
}

// The longest keyword at the text's position, as its token, and its length in the text.
// Inside a name only the operators (<=, >=, <>) can start.
std::uint8_t matchKeyword(std::string_view text, std::size_t at, bool inWord, std::size_t& length) {
    std::uint8_t token = 0;
    length = 0;
    for (std::size_t k = 0; k < Keywords.size(); ++k) {
        if (inWord && isLetter(Keywords[k].front())) continue;
        const std::size_t n = keywordLength(text, at, Keywords[k]);
        if (n > length) {
            length = n;
            token = static_cast<std::uint8_t>(FirstToken + k);
        }
    }
    return token;
}

// One character of a string or REM text at text[i], escapes read; false when the escape is
// not one the language has.
bool putLiteral(std::string_view text, std::size_t& i, Writer& w) {
    const char c = text[i++];
    if (c == '`') {
        w.put(PoundSign);
        return true;
    }
    if (c != '\\') {
        w.put(static_cast<std::uint8_t>(c));
        return true;
    }
    if (i < text.size() && text[i] == '\\') {
        ++i;
        w.put('\\');
        return true;
    }
    if (i >= text.size() || text[i] != '{') return false;
    ++i;
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] != '}'; ++i, ++digits) {
        const char d = text[i];
        unsigned v = 0;
        if (isDigit(d)) {
            v = static_cast<unsigned>(d - '0');
        } else if (base == 16 && upper(d) >= 'A' && upper(d) <= 'F') {
            v = static_cast<unsigned>(upper(d) - 'A' + 10);
        } else {
            return false;
        }
        value = value * base + v;
        if (value > 0xFF) return false;
    }
    if (i >= text.size() || digits == 0) return false;
    ++i; // '}'
    w.put(static_cast<std::uint8_t>(value));
    return true;
}

// The statements of one line, after its number.
BasicOutcome putStatements(std::string_view text, Writer& w) {
    bool inWord = false; // inside a variable's name: no keyword or number starts here
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            inWord = false;
            ++i;
            continue;
        }
        if (c == '"') {
            w.put('"');
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (!putLiteral(text, i, w)) return BasicOutcome::Unsupported;
            }
            if (i >= text.size()) return BasicOutcome::Unclosed;
            w.put('"');
            ++i;
            inWord = false;
            continue;
        }
        std::size_t length = 0;
        const std::uint8_t token = matchKeyword(text, i, inWord, length);
        if (token == TokenBin || token == TokenDefFn) return BasicOutcome::Unsupported;
        if (token != 0) {
            w.put(token);
            i += length;
            inWord = false;
            if (token == TokenRem) {
                // The space that separates REM from its text is not part of the text.
                if (i < text.size() && text[i] == ' ') ++i;
                while (i < text.size()) {
                    if (!putLiteral(text, i, w)) return BasicOutcome::Unsupported;
                }
            }
            continue;
        }
        if (!inWord) {
            if (isDigit(c) || c == '.') {
                std::uint32_t value = 0;
                for (; i < text.size() && isDigit(text[i]); ++i) {
                    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
                    if (value > MaxInteger) return BasicOutcome::Unsupported;
                    w.put(static_cast<std::uint8_t>(text[i]));
                }
                if (c == '.' || (i < text.size() && (text[i] == '.' || upper(text[i]) == 'E')))
                    return BasicOutcome::Unsupported;
                for (const std::uint8_t b :
                     {NumberMarker, std::uint8_t{0}, std::uint8_t{0},
                      static_cast<std::uint8_t>(value & 0xFF),
                      static_cast<std::uint8_t>(value >> 8), std::uint8_t{0}}) {
                    w.put(b);
                }
                continue;
            }
        }
        // Backslash escapes and the pound sign belong in strings; control bytes nowhere.
        if (c < '!' || c > '~' || c == '\\' || c == '`') return BasicOutcome::Unsupported;
        w.put(static_cast<std::uint8_t>(c));
        inWord = isLetter(c) || (inWord && isDigit(c));
        ++i;
    }
    return BasicOutcome::Done;
}

} // namespace

BasicResult tokeniseBasic(std::string_view text, std::span<std::uint8_t> out) {
    Writer w{out};
    std::size_t lineIndex = 0;
    while (!text.empty()) {
        ++lineIndex;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size() || line[i] == '#') continue;

        unsigned number = 0;
        const std::size_t digitsFrom = i;
        for (; i < line.size() && isDigit(line[i]) && number <= MaxLineNumber; ++i)
            number = number * 10 + static_cast<unsigned>(line[i] - '0');
        if (i == digitsFrom || number == 0 || number > MaxLineNumber)
            return {BasicOutcome::NoLineNumber, 0, lineIndex};

        // Number (high byte first), then the length of what follows, filled in at the end.
        const std::size_t head = w.size;
        w.put(static_cast<std::uint8_t>(number >> 8));
        w.put(static_cast<std::uint8_t>(number & 0xFF));
        w.put(0);
        w.put(0);
        const BasicOutcome outcome = putStatements(line.substr(i), w);
        if (outcome != BasicOutcome::Done) return {outcome, 0, lineIndex};
        w.put(LineEnd);
        if (w.full) return {BasicOutcome::TooLong, 0, lineIndex};
        const std::size_t length = w.size - head - 4;
        out[head + 2] = static_cast<std::uint8_t>(length & 0xFF);
        out[head + 3] = static_cast<std::uint8_t>(length >> 8);
    }
    return {BasicOutcome::Done, w.size, 0};
}

} // namespace vorlak

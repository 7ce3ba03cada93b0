#include "show/basic_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace vorlak {

namespace {

// Keywords from 0xA3 (SPECTRUM and PLAY are the 128's; the 48 shows UDGs T and U there).
constexpr std::uint8_t FirstKeyword = 0xA3;
constexpr const char* Keywords[] = {
    "SPECTRUM", "PLAY",    "RND",     "INKEY$", "PI",     "FN",       "POINT",     "SCREEN$",
    "ATTR",     "AT",      "TAB",     "VAL$",   "CODE",   "VAL",      "LEN",       "SIN",
    "COS",      "TAN",     "ASN",     "ACS",    "ATN",    "LN",       "EXP",       "INT",
    "SQR",      "SGN",     "ABS",     "PEEK",   "IN",     "USR",      "STR$",      "CHR$",
    "NOT",      "BIN",     "OR",      "AND",    "<=",     ">=",       "<>",        "LINE",
    "THEN",     "TO",      "STEP",    "DEF FN", "CAT",    "FORMAT",   "MOVE",      "ERASE",
    "OPEN #",   "CLOSE #", "MERGE",   "VERIFY", "BEEP",   "CIRCLE",   "INK",       "PAPER",
    "FLASH",    "BRIGHT",  "INVERSE", "OVER",   "OUT",    "LPRINT",   "LLIST",     "STOP",
    "READ",     "DATA",    "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",       "REM",
    "FOR",      "GO TO",   "GO SUB",  "INPUT",  "LOAD",   "LIST",     "LET",       "PAUSE",
    "NEXT",     "POKE",    "PRINT",   "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",
    "CLS",      "DRAW",    "CLEAR",   "RETURN", "COPY",
};
static_assert(std::size(Keywords) == 0x100 - FirstKeyword);

constexpr std::uint8_t Rnd = 0xA5;
constexpr std::uint8_t Pi = 0xA7;
constexpr std::uint8_t FirstOperator = 0xC5; // OR: functions before it take no leading space
constexpr std::uint8_t RemToken = 0xEA;
constexpr std::uint8_t NumberMark = 0x0E; // a number's hidden 5-byte form follows
constexpr std::size_t HiddenNumberSize = 5;
constexpr std::uint8_t EndOfLine = 0x0D;
constexpr std::uint8_t FirstUdg = 0x90;
constexpr std::uint8_t FirstBlock = 0x80;
constexpr std::uint8_t Pound = 0x60;
constexpr std::uint8_t Copyright = 0x7F;

constexpr std::size_t LineHeaderSize = 4; // number (high byte first), length of the rest

// Collects a line's text and hands it on in pieces; remembers the last character written,
// which decides the space before a keyword.
struct LineWriter {
    TextSink sink;
    std::array<char, 256> buffer{};
    std::size_t used = 0;
    char last = '\0';

    void flush() {
        if (used > 0) sink.write(sink.context, buffer.data(), used);
        used = 0;
    }
    void put(char c) {
        if (used == buffer.size()) flush();
        buffer[used++] = c;
        last = c;
    }
    void put(const char* text) {
        while (*text != '\0') put(*text++);
    }
    void code(std::uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "\\{%u}", unsigned{byte});
        put(text);
    }
};

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// As the Spectrum lists a keyword: a space before it when it begins with a letter, is no
// function, and the last character was not already a space; a space after it when it ends in a
// letter or '$', except after RND, INKEY$ and PI.
void putKeyword(LineWriter& out, std::uint8_t token) {
    const char* word = Keywords[token - FirstKeyword];
    const bool statementLike = token < Rnd || token >= FirstOperator;
    if (statementLike && isLetter(word[0]) && out.last != ' ') out.put(' ');
    out.put(word);
    const char end = word[std::strlen(word) - 1];
    if ((isLetter(end) || end == '$') && !(token >= Rnd && token <= Pi)) out.put(' ');
}

// A block graphic as zmakebas draws it: the left column, then the right, each ' ' (empty), '\''
// (top), '.' (bottom) or ':' (both).
void putBlock(LineWriter& out, std::uint8_t byte) {
    constexpr char Column[] = {' ', '\'', '.', ':'};
    const unsigned left = ((byte >> 1) & 1) | ((byte >> 2) & 2);
    const unsigned right = (byte & 1) | ((byte >> 1) & 2);
    out.put('\\');
    out.put(Column[left]);
    out.put(Column[right]);
}

// The number of parameter bytes a control code takes: INK to OVER one, AT and TAB two.
std::size_t controlParameters(std::uint8_t byte) {
    if (byte >= 0x10 && byte <= 0x15) return 1;
    if (byte == 0x16 || byte == 0x17) return 2;
    return 0;
}

void listBody(LineWriter& out, std::span<const std::uint8_t> body) {
    bool inString = false;
    bool inRem = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::uint8_t byte = body[i];
        const bool text = inString || inRem;
        if (byte == NumberMark && !text) {
            i += HiddenNumberSize;
            continue;
        }
        if (const std::size_t parameters = controlParameters(byte); parameters > 0) {
            out.code(byte);
            for (std::size_t p = 0; p < parameters && i + 1 < body.size(); ++p) out.code(body[++i]);
            continue;
        }
        if (byte >= FirstKeyword) {
            if (!text) {
                putKeyword(out, byte);
                if (byte == RemToken) inRem = true;
            } else if (byte < Rnd) {
                out.put('\\');
                out.put(static_cast<char>('t' + (byte - FirstKeyword)));
            } else {
                out.code(byte);
            }
            continue;
        }
        if (byte >= FirstUdg) {
            out.put('\\');
            out.put(static_cast<char>('a' + (byte - FirstUdg)));
        } else if (byte >= FirstBlock) {
            putBlock(out, byte);
        } else if (byte == Copyright) {
            out.put("\\*");
        } else if (byte == Pound) {
            out.put('`');
        } else if (byte == '\\') {
            // A backslash that ends the line would read as a continuation.
            if (i + 1 == body.size()) {
                out.code(byte);
            } else {
                out.put("\\\\");
            }
        } else if (byte < 0x20) {
            out.code(byte);
        } else {
            if (byte == '"' && !inRem) inString = !inString;
            out.put(static_cast<char>(byte));
        }
    }
}

} // namespace

BasicParts basicParts(const TrdosFile& file) {
    const HobetaFields& fields = file.fields;
    BasicParts parts;
    const std::size_t whole = fields.start; // program and variables
    const std::size_t programSize = std::min<std::size_t>(fields.length, whole);
    parts.cut = file.data.size() < whole || fields.length > whole;
    const std::size_t held = std::min(whole, file.data.size());
    parts.program = file.data.first(std::min(programSize, held));
    parts.variables = file.data.subspan(parts.program.size(), held - parts.program.size());
    if (file.data.size() >= whole + 4 && file.data[whole] == 0x80 && file.data[whole + 1] == 0xAA) {
        const auto line =
            static_cast<std::uint16_t>(file.data[whole + 2] | file.data[whole + 3] << 8);
        // Line numbers run to 9999; a higher one is how a file says it does not start itself.
        parts.autostart = line <= 9999;
        parts.autostartLine = line;
    }
    return parts;
}

BasicListing listBasic(std::span<const std::uint8_t> program, TextSink sink) {
    BasicListing listing;
    LineWriter out{sink};
    std::size_t at = 0;
    while (at + LineHeaderSize <= program.size()) {
        const unsigned number = unsigned{program[at]} << 8 | program[at + 1];
        const std::size_t length = std::size_t{program[at + 2]} | std::size_t{program[at + 3]} << 8;
        const std::size_t bodyStart = at + LineHeaderSize;
        std::size_t bodySize = length;
        if (bodySize > program.size() - bodyStart) {
            bodySize = program.size() - bodyStart;
            listing.cut = true;
        }
        std::span<const std::uint8_t> body = program.subspan(bodyStart, bodySize);
        if (!listing.cut && !body.empty() && body.back() == EndOfLine)
            body = body.first(body.size() - 1);
        char text[8];
        std::snprintf(text, sizeof text, "%5u", number);
        out.last = '\0';
        out.put(text);
        out.last = '\0'; // the first keyword still takes its space
        listBody(out, body);
        out.put('\n');
        ++listing.lines;
        at = bodyStart + bodySize;
        if (listing.cut) break;
    }
    // A few bytes too few for another line header: the program was cut inside it.
    if (at < program.size() && !listing.cut) listing.cut = true;
    out.flush();
    return listing;
}

} // namespace vorlak

#include "cli/command_line.h"

#include <cstring>

namespace vorlak {

namespace {

enum class Keyword { Name, Split, Start, Ext, None };

constexpr char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// True when text begins with the whole keyword, ASCII letters compared without case.
bool beginsWith(const char* text, const char* keyword) {
    for (; *keyword != '\0'; ++text, ++keyword) {
        if (foldAscii(*text) != *keyword) return false;
    }
    return true;
}

// True when text is word, ASCII letters compared without case.
bool isWord(const char* text, const char* word) {
    return beginsWith(text, word) && text[std::strlen(word)] == '\0';
}

// The first keyword, in this order, that the option text begins with; sets the attached value.
Keyword matchKeyword(const char* text, const char*& attached) {
    struct Entry {
        const char* word;
        Keyword keyword;
    };
    static constexpr Entry Keywords[] = {{"name", Keyword::Name},
                                         {"split", Keyword::Split},
                                         {"start", Keyword::Start},
                                         {"ext", Keyword::Ext}};
    for (const Entry& entry : Keywords) {
        if (beginsWith(text, entry.word)) {
            attached = text + std::strlen(entry.word);
            return entry.keyword;
        }
    }
    return Keyword::None;
}

void applyOption(Keyword keyword, const char* value, CommandLine& line) {
    switch (keyword) {
    case Keyword::Name: {
        std::size_t n = std::strlen(value);
        if (n > RequestedNameSize) n = RequestedNameSize;
        std::memcpy(line.requestedName, value, n);
        line.requestedName[n] = '\0';
        break;
    }
    case Keyword::Split: {
        std::int32_t n = readNumber(value);
        if (n > 256 && n < 65280) line.intake.splitSize = static_cast<std::uint16_t>(n);
        break;
    }
    case Keyword::Start: {
        std::int32_t n = readNumber(value);
        if (n >= 0 && n < 65535) line.intake.startAddress = static_cast<std::uint16_t>(n);
        break;
    }
    case Keyword::Ext:
        // 'B' would make a plain file look like BASIC to the size rules; it means "none".
        line.intake.typeLetter = static_cast<std::uint8_t>(value[0]);
        if (line.intake.typeLetter == 'B') line.intake.typeLetter = 0;
        break;
    case Keyword::None: break;
    }
}

} // namespace

std::int32_t readNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Unsigned arithmetic wraps without undefined behaviour; the cast back is modular.
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

bool isOptionArgument(const char* argument) {
    if (argument[0] == '-') return true;
    // "/NAME" and "/split4000" are options, "/home/me/disk.trd" a path: on this host '/'
    // starts every absolute path, and no option holds a second '/'.
    return argument[0] == '/' && std::strchr(argument + 1, '/') == nullptr;
}

bool scanArguments(int argc, const char* const* argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (isOptionArgument(argument)) {
            // A switch without a value, so no value can be attached to it.
            if (isWord(argument + 1, "boot")) {
                line.boot = true;
                continue;
            }
            const char* value = nullptr;
            Keyword keyword = matchKeyword(argument + 1, value);
            if (keyword == Keyword::None) return false;
            if (*value == '\0') {
                if (i + 1 >= argc) return false;
                value = argv[++i]; // consumed, whatever it looks like
            }
            applyOption(keyword, value, line);
        } else if (line.archiveName == nullptr) {
            line.archiveName = argument;
        } else {
            line.filePatterns.push_back(argument);
        }
    }
    return true;
}

} // namespace vorlak

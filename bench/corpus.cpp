#include "corpus.h"

#include "format/stream_format.h"
#include "implode/match_index.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vorlak::bench {

namespace {

constexpr std::size_t EntryLimit = 65280;

using Rng = std::mt19937;

// One draw reduced to 0 to n - 1, so n must not be 0. The standard fixes the output of mt19937 but
// not that of its distributions, so a plain remainder gives the same corpus with any standard
// library.
std::uint32_t below(Rng& rng, std::uint32_t n) {
    return static_cast<std::uint32_t>(rng() % n);
}

// Machine code: a skewed opcode mix with immediate operands and addresses, where routines
// often repeat earlier ones with small changes.
std::vector<std::uint8_t> z80Code(Rng& rng, std::size_t size) {
    static const std::array<std::uint8_t, 24> common = {
        0x3E, 0x21, 0x11, 0x01, 0xCD, 0xC9, 0x18, 0x20, 0x28, 0x10, 0x77, 0x7E,
        0x23, 0x2B, 0xE5, 0xE1, 0xC5, 0xC1, 0xD5, 0xD1, 0xAF, 0xB7, 0xFE, 0xED};
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        // The 256-byte minimum gives the copy something to repeat and keeps the range for `from`
        // above zero: length is 8 to 127, so at least 257 - 63 = 194 starts remain.
        if (out.size() > 256 && below(rng, 4) == 0) {
            const std::size_t length = 8 + below(rng, 120);
            // The start may lie less than length bytes from the end. With 300 bytes out, length
            // 100 and from 249, the copy reads 51 old bytes and then its own output, which grows
            // by one byte a step.
            const std::size_t from =
                below(rng, static_cast<std::uint32_t>(out.size() - length / 2));
            for (std::size_t i = 0; i < length && from + i < out.size(); ++i) {
                out.push_back(below(rng, 30) == 0 ? static_cast<std::uint8_t>(rng())
                                                  : out[from + i]);
            }
            continue;
        }
        const std::uint8_t op = below(rng, 5) == 0 ? static_cast<std::uint8_t>(rng())
                                                   : common[below(rng, common.size())];
        out.push_back(op);
        if (op == 0x3E || op == 0x18 || op == 0x20 || op == 0x28 || op == 0xFE) {
            // A third of these operands are arbitrary bytes and the rest lie below 32, so small
            // values dominate.
            out.push_back(static_cast<std::uint8_t>(below(rng, 3) == 0 ? rng() : below(rng, 32)));
        } else if (op == 0x21 || op == 0x11 || op == 0x01 || op == 0xCD) {
            out.push_back(static_cast<std::uint8_t>(rng()));
            // The high byte comes second and lies in 0x5B to 0x9A, which confines the addresses to
            // a part of memory and makes their high bytes repeat.
            out.push_back(static_cast<std::uint8_t>(0x5B + below(rng, 0x40)));
        }
    }
    // A copied routine can overshoot by up to 126 bytes and an instruction by two, so the tail is
    // cut, perhaps in the middle of an instruction.
    out.resize(size);
    return out;
}

// A screen: 6144 bitmap bytes in the display's third/row order (blank areas, text glyph rows,
// dithering) and 768 attribute bytes in blocks of one colour.
std::vector<std::uint8_t> screen(Rng& rng) {
    std::vector<std::uint8_t> out(6912, 0);
    std::array<std::array<std::uint8_t, 8>, 32> glyphs{};
    for (auto& g : glyphs) {
        // Rows 0 and 7 stay zero and the mask clears the outer two bits, which leaves a blank
        // margin around each glyph.
        for (std::size_t r = 1; r < 7; ++r) g[r] = static_cast<std::uint8_t>(rng() & 0x7E);
    }
    for (std::size_t row = 0; row < 24; ++row) {
        // Drawn once per character row, so all 32 cells of a row share a style.
        const std::uint32_t style = below(rng, 4); // blank, text, dither, picture
        for (std::size_t column = 0; column < 32; ++column) {
            // Drawn for every cell, even where the style ignores it; moving it into the text case
            // would shift all later draws.
            const auto& glyph = glyphs[below(rng, glyphs.size())];
            for (std::size_t line = 0; line < 8; ++line) {
                const std::size_t address =
                    ((row & 0x18) << 8) | (line << 8) | ((row & 7) << 5) | column;
                std::uint8_t value = 0;
                // The chance is taken per pixel line, so about a fifth of a glyph's lines drop out
                // rather than whole characters.
                if (style == 1 && below(rng, 5) != 0) value = glyph[line];
                if (style == 2) value = (line & 1) ? 0xAA : 0x55;
                // ANDing two random bytes leaves a bit set one time in four, sparser than plain
                // noise.
                if (style == 3) value = static_cast<std::uint8_t>(rng() & rng());
                out[address] = value;
            }
        }
    }
    std::uint8_t attribute = 0x38;
    for (std::size_t i = 6144; i < 6912; ++i) {
        // The colour changes about once in 40 cells and carries on across row ends; the mask keeps
        // bit 7 clear.
        if (below(rng, 40) == 0) attribute = static_cast<std::uint8_t>(rng() & 0x7F);
        out[i] = attribute;
    }
    return out;
}

// A tokenised BASIC program: line number (big-endian), length, keywords, text, numbers in the
// 5-byte form after 0x0E, and 0x0D at the end of each line.
std::vector<std::uint8_t> basic(Rng& rng, std::size_t size) {
    static const std::array<std::uint8_t, 12> keywords = {0xF5, 0xEC, 0xED, 0xFA, 0xCB, 0xEB,
                                                          0xF3, 0xE7, 0xF4, 0xF1, 0xEF, 0xFB};
    static const std::array<const char*, 8> names = {"x",  "y", "score", "lives",
                                                     "a$", "n", "i",     "k"};
    std::vector<std::uint8_t> out;
    // The shortest line takes 15 bytes, so the largest size asked for here, 47999, needs at most
    // 3200 lines and the number stays within two bytes.
    for (std::uint32_t number = 10; out.size() < size; number += 10) {
        std::vector<std::uint8_t> line;
        // Counts down so that the test for the colon below can tell whether another statement
        // follows.
        for (std::uint32_t statement = 1 + below(rng, 3); statement > 0; --statement) {
            line.push_back(keywords[below(rng, keywords.size())]);
            for (const char* p = names[below(rng, names.size())]; *p; ++p)
                line.push_back(static_cast<std::uint8_t>(*p));
            line.push_back('=');
            const std::uint32_t value = below(rng, 256);
            for (char c : std::to_string(value)) line.push_back(static_cast<std::uint8_t>(c));
            // The digits are followed by their binary form, with the value in the third of the
            // five bytes: 200 gives 0E 00 00 C8 00 00. A value above 255 would need the fourth
            // byte too.
            line.insert(line.end(),
                        {0x0E, 0x00, 0x00, static_cast<std::uint8_t>(value), 0x00, 0x00});
            if (statement > 1) line.push_back(':');
        }
        line.push_back(0x0D);
        out.push_back(static_cast<std::uint8_t>(number >> 8));
        out.push_back(static_cast<std::uint8_t>(number));
        out.push_back(static_cast<std::uint8_t>(line.size()));
        out.push_back(static_cast<std::uint8_t>(line.size() >> 8));
        out.insert(out.end(), line.begin(), line.end());
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> prose(Rng& rng, std::size_t size) {
    static const std::array<const char*, 40> words = {
        "the",   "of",     "and",     "to",    "in",     "disk",  "drive",  "sector",
        "track", "file",   "program", "load",  "save",   "press", "any",    "key",
        "game",  "level",  "you",     "are",   "with",   "for",   "screen", "memory",
        "byte",  "loader", "copy",    "tape",  "it",     "is",    "on",     "this",
        "a",     "when",   "then",    "again", "player", "room",  "north",  "door"};
    std::vector<std::uint8_t> out;
    bool capital = true;
    while (out.size() < size) {
        std::string word = words[below(rng, words.size())];
        // Subtracting 32 makes a capital only from a lower-case ASCII letter, so the words in the
        // table must start with one.
        if (capital) word[0] = static_cast<char>(word[0] - 32);
        out.insert(out.end(), word.begin(), word.end());
        // Decides both the end of this word and the start of the next: one word in ten closes a
        // sentence, and a quarter of those also end the line with a carriage return.
        capital = below(rng, 10) == 0;
        out.push_back(capital ? '.' : ' ');
        if (capital) out.push_back(below(rng, 4) == 0 ? '\r' : ' ');
    }
    out.resize(size);
    return out;
}

} // namespace

std::vector<Entry> typicalCorpus() {
    Rng rng(20240601);
    std::vector<Entry> corpus;
    // The size is drawn before the bytes, from the same generator. Its largest value, 20000 +
    // 45279, stays just under the entry limit.
    for (int i = 0; i < 4; ++i) corpus.push_back({"code", z80Code(rng, 20000 + below(rng, 45280))});
    for (int i = 0; i < 40; ++i) corpus.push_back({"screen", screen(rng)});
    for (int i = 0; i < 4; ++i) corpus.push_back({"basic", basic(rng, 8000 + below(rng, 40000))});
    for (int i = 0; i < 4; ++i) corpus.push_back({"text", prose(rng, 30000 + below(rng, 35280))});
    for (int i = 0; i < 3; ++i) corpus.push_back({"code", z80Code(rng, EntryLimit)});
    return corpus;
}

std::vector<Entry> adversarialClasses() {
    Rng rng(777);
    std::vector<Entry> classes;
    for (std::uint32_t symbols : {2u, 4u}) {
        std::vector<std::uint8_t> data(EntryLimit);
        for (auto& b : data) b = static_cast<std::uint8_t>('a' + below(rng, symbols));
        classes.push_back({"alphabet of " + std::to_string(symbols), data});
    }
    // A period of 4 or 5 keeps the mean border of a 17 to 20-byte match just at a quarter of its
    // length, so the border scan runs; a random byte every 18 to 40 keeps the matches short.
    for (std::uint32_t period : {4u, 5u}) {
        std::vector<std::uint8_t> unit(period);
        for (auto& u : unit) u = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> data;
        std::uint32_t next = 18;
        while (data.size() < EntryLimit) {
            data.push_back(unit[data.size() % period]);
            if (--next == 0) {
                data.back() = static_cast<std::uint8_t>(rng());
                next = 18 + below(rng, 23);
            }
        }
        data.resize(EntryLimit);
        classes.push_back({"period " + std::to_string(period) + " past decline", data});
    }
    // Every other position in one 2-byte key group (8a + b = 1000 with differing a), and triples
    // of one 3-byte key (8a + b + c = 1200).
    {
        std::vector<std::uint8_t> data;
        while (data.size() < EntryLimit) {
            const std::uint32_t a = 93 + below(rng, 32);
            data.push_back(static_cast<std::uint8_t>(a));
            data.push_back(static_cast<std::uint8_t>(1000 - 8 * a));
        }
        data.resize(EntryLimit);
        classes.push_back({"2-byte key collisions", data});
    }
    {
        std::vector<std::uint8_t> data;
        while (data.size() < EntryLimit) {
            const std::uint32_t a = 100 + below(rng, 30);
            const std::uint32_t b = below(rng, std::min<std::uint32_t>(256, 1200 - 8 * a));
            const std::uint32_t c = 1200 - 8 * a - b;
            if (c > 255) continue;
            data.insert(data.end(), {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                     static_cast<std::uint8_t>(c)});
        }
        data.resize(EntryLimit);
        classes.push_back({"3-byte key collisions", data});
    }
    classes.push_back({"one long run", std::vector<std::uint8_t>(EntryLimit, 0x00)});
    {
        std::vector<std::uint8_t> data;
        for (std::size_t n = 1; data.size() < EntryLimit; n += 13) {
            data.insert(data.end(), n % 600, 'a');
            data.push_back(static_cast<std::uint8_t>(rng()));
        }
        data.resize(EntryLimit);
        classes.push_back({"runs of growing length", data});
    }

    // The classes below take their bytes from a generator of their own, so the ones above keep
    // theirs.
    Rng more(778);
    // Periods 2 and 3 with a stray byte every 18 to 40: the costliest periodic data.
    for (std::uint32_t period : {2u, 3u}) {
        std::vector<std::uint8_t> unit(period);
        for (auto& u : unit) u = static_cast<std::uint8_t>(more());
        std::vector<std::uint8_t> data;
        std::uint32_t next = 18 + below(more, 23);
        while (data.size() < EntryLimit) {
            data.push_back(unit[data.size() % period]);
            if (--next == 0) {
                data.back() = static_cast<std::uint8_t>(more());
                next = 18 + below(more, 23);
            }
        }
        data.resize(EntryLimit);
        classes.push_back({"period " + std::to_string(period) + ", stray bytes", data});
    }
    // Triples of one 3-byte key made of lower-case letters, whose literal codes are short, so the
    // entry is packed in the 8K mode and its 3-byte context: 8a + b + c = 1100 for a from 'l' to
    // 'p', b and c letters.
    {
        std::vector<std::uint8_t> data;
        while (data.size() < EntryLimit) {
            const std::uint32_t a = 'l' + below(more, 5);
            const std::uint32_t sum = 1100 - 8 * a; // b + c, 204 to 236
            const std::uint32_t lowest = std::max<std::uint32_t>('a', sum - 'z');
            const std::uint32_t b =
                lowest + below(more, std::min<std::uint32_t>('z', sum - 'a') - lowest + 1);
            data.insert(data.end(), {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                     static_cast<std::uint8_t>(sum - b)});
        }
        data.resize(EntryLimit);
        classes.push_back({"3-byte key collisions, 8K mode", data});
    }
    // The periods with stray bytes again, in lower-case letters, so that they are packed in the
    // 8K mode and its 3-byte context (bytes of a generator of their own).
    Rng letters(780);
    for (std::uint32_t period : {2u, 3u}) {
        std::vector<std::uint8_t> unit(period);
        for (auto& u : unit) u = static_cast<std::uint8_t>('a' + below(letters, 26));
        std::vector<std::uint8_t> data;
        std::uint32_t next = 18 + below(letters, 23);
        while (data.size() < EntryLimit) {
            data.push_back(unit[data.size() % period]);
            if (--next == 0) {
                data.back() = static_cast<std::uint8_t>('a' + below(letters, 26));
                next = 18 + below(letters, 23);
            }
        }
        data.resize(EntryLimit);
        classes.push_back({"period " + std::to_string(period) + ", stray letters, 8K mode", data});
    }
    // Period 2 broken by one stray byte, always the same, followed by "bx" and a random byte
    // twice: every stretch ends in the same triple, so the candidates that match past the
    // pattern's break are as many as the stretches (8K mode, as the literals are mostly letters).
    {
        Rng oneStray(781);
        std::vector<std::uint8_t> data;
        while (data.size() < EntryLimit) {
            for (std::uint32_t i = 18 + below(oneStray, 23); i > 0; --i)
                data.push_back("ab"[i % 2]);
            data.push_back('x');
            for (int k = 0; k < 2; ++k) {
                data.insert(data.end(), {'b', 'x', static_cast<std::uint8_t>(oneStray())});
            }
        }
        data.resize(EntryLimit);
        classes.push_back({"period 2, one stray value, 8K mode", data});
    }
    return classes;
}

namespace {

// The byte values a crowding class may use: those whose literal code is at least 8 bits long
// (so the literal sample sends the entry to a 4K mode and the 2-byte key), or shorter than 8
// (the 8K mode and the 3-byte key).
std::vector<std::uint8_t> bytesWithLiteralCodes(bool shorterThanEight) {
    std::vector<std::uint8_t> values;
    for (std::uint32_t c = 0; c < 256; ++c) {
        if ((LiteralLengths[c] < 8) == shorterThanEight)
            values.push_back(static_cast<std::uint8_t>(c));
    }
    return values;
}

// The byte strings of `width` bytes over `values` whose key is the key most of them share,
// in the order they are met.
template <class Key>
std::vector<std::array<std::uint8_t, 3>> fullestGroup(const std::vector<std::uint8_t>& values,
                                                      std::uint32_t width, Key key) {
    std::vector<std::array<std::uint8_t, 3>> strings;
    std::array<std::uint8_t, 3 + 8> s{}; // room for the keys that read whole words
    auto each = [&](auto&& visit) {
        for (std::uint8_t a : values) {
            for (std::uint8_t b : values) {
                for (std::size_t k = 0; k < (width == 3 ? values.size() : 1); ++k) {
                    s[0] = a;
                    s[1] = b;
                    s[2] = width == 3 ? values[k] : 0;
                    visit(key(s.data()));
                }
            }
        }
    };
    std::vector<std::uint32_t> count(1u << 24, 0);
    each([&](std::uint32_t k) { ++count[k]; });
    const std::uint32_t fullest =
        static_cast<std::uint32_t>(std::max_element(count.begin(), count.end()) - count.begin());
    each([&](std::uint32_t k) {
        if (k == fullest) strings.push_back({s[0], s[1], s[2]});
    });
    return strings;
}

// An entry of strings drawn at random from `group`, each `width` bytes, filling EntryLimit.
Entry crowdingClass(std::string name, const std::vector<std::array<std::uint8_t, 3>>& group,
                    std::uint32_t width, Rng& rng) {
    std::vector<std::uint8_t> data;
    while (data.size() < EntryLimit) {
        const auto& s = group[below(rng, static_cast<std::uint32_t>(group.size()))];
        data.insert(data.end(), s.begin(), s.begin() + width);
    }
    data.resize(EntryLimit);
    return {name + " (" + std::to_string(group.size()) + " " + (width == 2 ? "pairs" : "triples") +
                ")",
            data};
}

} // namespace

std::vector<Entry> keyCrowdingClasses() {
    Rng rng(779);
    std::vector<Entry> classes;
    const auto pairs = fullestGroup(bytesWithLiteralCodes(false), 2,
                                    [](const std::uint8_t* p) { return TwoByteContext::key(p); });
    classes.push_back(crowdingClass("fullest 2-byte key group", pairs, 2, rng));
    const auto triples = fullestGroup(bytesWithLiteralCodes(true), 3, [](const std::uint8_t* p) {
        return ThreeByteContext::key(p);
    });
    classes.push_back(crowdingClass("fullest 3-byte key group, 8K mode", triples, 3, rng));
    return classes;
}

std::vector<Entry> fileCorpus(const std::string& directory) {
    std::vector<std::filesystem::path> paths;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file()) paths.push_back(item.path());
    }
    // Directory iteration has no specified order; sorting keeps the entries in the same order from
    // run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<Entry> corpus;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // A file of 70000 bytes gives entries of 65280 and 4720 under the same name; an empty one
        // gives none.
        for (std::size_t at = 0; at < bytes.size(); at += EntryLimit) {
            const std::size_t n = std::min(EntryLimit, bytes.size() - at);
            corpus.push_back({path.filename().string(),
                              {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + n)}});
        }
    }
    return corpus;
}

} // namespace vorlak::bench

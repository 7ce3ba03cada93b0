/*
 * Formats the text of a listing: heading, rule, one line per entry and totals, in a short and a
 * long form. Nothing is printed or remembered here; each function returns its text in a fixed-size
 * array or as a literal, and listEntries prints the lines in order and adds up the sums for the
 * totals. Heading, rule and entry lines go through the same format string, which keeps their
 * columns aligned. The saving is worked out in tenths of a percent, so no floating point is
 * needed.
 */
#include "listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "archive/entry_header.h"
#include "format/stream_format.h"
#include "pc_name.h"

namespace vorlak {

namespace {

// Column layouts shared by the heading, the entries and the totals. The longest PC name has
// 18 characters, so a short line takes at most 78 columns.
constexpr const char* ShortFormat = "%5s %6s %3s %6s %6s %6s %-12s %-8s %s\n";
// Every column takes a string, so that words, dashes and numbers can share the format; listingLine
// turns its numbers into text first. The widths are minimums: a longer text is not cut but pushes
// the later columns to the right.
constexpr const char* LongFormat = "%-8s %-1s %5s %6s %3s %6s %6s %6s %-12s %-8s %-8s %s\n";
// The width of the columns before the unpacked size: start, length and sectors; in the long
// form the name and the type too.
constexpr int ShortLeadWidth = 5 + 1 + 6 + 1 + 3;
// 11 columns for name and type with their spaces, plus the 16 of the short form, make 27. A
// changed width in a format above must be changed here too.
constexpr int LongLeadWidth = 8 + 1 + 1 + 1 + ShortLeadWidth;

// Shows permille as a percentage with one decimal: 1000 bytes packed to 600 give 400, shown as
// 40.0%.
std::array<char, 32> savingText(std::uint64_t size, std::uint64_t packed) {
    // Packed data far longer than the data (only a damaged entry has them) show as -99.9%, so
    // that the column keeps its width.
    const std::int64_t r = std::max<std::int64_t>(savingPermille(size, packed), -999);
    // The sign is printed apart from the digits, because -5 / 10 is 0 and would lose it; -5 has to
    // show as -0.5%.
    const long long magnitude = std::llabs(r);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%s%lld.%lld%%", r < 0 ? "-" : "", magnitude / 10,
                  magnitude % 10);
    return text;
}

} // namespace

// Thousandths of size saved by packing, negative when the packed data are longer: 300 bytes packed
// to 400 give -333, as the division truncates toward zero.
std::int64_t savingPermille(std::uint64_t size, std::uint64_t packed) {
    // An empty file, or totals over no entries, would otherwise divide by zero.
    if (size == 0) return 0;
    // Signed before subtracting, since an unsigned difference would wrap when packed exceeds size.
    const std::int64_t r = (static_cast<std::int64_t>(size) - static_cast<std::int64_t>(packed)) *
                           1000 / static_cast<std::int64_t>(size);
    // Reached when packed is 0, or so small that the quotient is 1000: the display stops at 99.9%.
    return r > 999 ? 999 : r;
}

std::array<char, 16> methodText(const EntryFields& fields, std::uint32_t unpackedSize) {
    std::array<char, 16> text{};
    if (fields.method == static_cast<std::uint8_t>(EntryMethod::Stored)) {
        std::snprintf(text.data(), text.size(), "stored");
    } else if (fields.method == static_cast<std::uint8_t>(EntryMethod::Imploded)) {
        // Indexed by the value chooseMode returns, so the order must follow that enumeration.
        static constexpr const char* Modes[] = {"4KA", "4KB", "8K"};
        // Flags above 1 show as a question mark and never reach chooseMode or the table.
        const char* mode =
            fields.flags > 1
                ? "?"
                : Modes[static_cast<std::size_t>(chooseMode(fields.flags, unpackedSize))];
        std::snprintf(text.data(), text.size(), "imploded %s", mode);
    } else {
        std::snprintf(text.data(), text.size(), "method %u", unsigned{fields.method});
    }
    return text;
}

ListingLine listingHeading(ListingForm form) {
    ListingLine line{};
    if (form == ListingForm::Short) {
        std::snprintf(line.data(), line.size(), ShortFormat, "Start", "Length", "Sec", "Size",
                      "Packed", "Saving", "Method", "CRC-32", "File");
    } else {
        std::snprintf(line.data(), line.size(), LongFormat, "Name", "T", "Start", "Length", "Sec",
                      "Size", "Packed", "Saving", "Method", "CRC-32", "Stored", "File");
    }
    return line;
}

// Each run of dashes is as long as its column is wide; the last has 18, for the longest PC name.
ListingLine listingRule(ListingForm form) {
    ListingLine line{};
    if (form == ListingForm::Short) {
        std::snprintf(line.data(), line.size(), ShortFormat, "-----", "------", "---", "------",
                      "------", "------", "------------", "--------", "------------------");
    } else {
        std::snprintf(line.data(), line.size(), LongFormat, "--------", "-", "-----", "------",
                      "---", "------", "------", "------", "------------", "--------", "--------",
                      "------------------");
    }
    return line;
}

// unpackedSize comes from the caller, as the fields alone may allow several sizes; the saving and
// the implode mode shown both depend on it.
ListingLine listingLine(ListingForm form, const EntryFields& fields, std::uint32_t unpackedSize,
                        const char* pcName) {
    char start[8], length[8], sectors[8], size[12], packed[8], crc[12], stored[12];
    std::snprintf(start, sizeof start, "%u", unsigned{fields.start});
    std::snprintf(length, sizeof length, "%u", unsigned{fields.length});
    std::snprintf(sectors, sizeof sectors, "%u", unsigned{fields.sectors});
    std::snprintf(size, sizeof size, "%u", unpackedSize);
    std::snprintf(packed, sizeof packed, "%u", unsigned{fields.packedSize});
    // The CRC column shows the converted standard value; the long form adds the field as stored.
    std::snprintf(crc, sizeof crc, "%08X", standardCrc(fields.crc));
    std::snprintf(stored, sizeof stored, "%08X", fields.crc);
    const auto saving = savingText(unpackedSize, fields.packedSize);
    const auto method = methodText(fields, unpackedSize);
    ListingLine line{};
    if (form == ListingForm::Short) {
        std::snprintf(line.data(), line.size(), ShortFormat, start, length, sectors, size, packed,
                      saving.data(), method.data(), crc, pcName);
    } else {
        const auto name = shownName(fields);
        // The format wants a terminated string, so the single type byte gets its own.
        const char type[2] = {shownByte(fields.type), '\0'};
        std::snprintf(line.data(), line.size(), LongFormat, name.data(), type, start, length,
                      sectors, size, packed, saving.data(), method.data(), crc, stored, pcName);
    }
    return line;
}

// The saving is taken from the sums, not averaged over entries: 1000 packed to 500 and 9000 to
// 8100 give 14.0%, not 30.0%.
ListingLine listingTotals(ListingForm form, std::size_t entries, std::uint64_t unpacked,
                          std::uint64_t packed) {
    char count[24];
    std::snprintf(count, sizeof count, "%zu %s", entries, entries == 1 ? "entry" : "entries");
    ListingLine line{};
    // The count spans the columns before the sizes.
    std::snprintf(line.data(), line.size(), "%-*s %6llu %6llu %6s\n",
                  form == ListingForm::Short ? ShortLeadWidth : LongLeadWidth, count,
                  static_cast<unsigned long long>(unpacked),
                  static_cast<unsigned long long>(packed), savingText(unpacked, packed).data());
    return line;
}

// Returns string literals, so the pointer stays valid and needs no freeing. The empty text after
// the switch is for a value outside the enumeration.
const char* checkText(EntryCheck check) {
    switch (check) {
    case EntryCheck::Ok: return "OK";
    case EntryCheck::BadCrc: return "bad CRC";
    case EntryCheck::StreamEnds: return "damaged: the packed data end too early";
    case EntryCheck::StreamOverrun: return "damaged: the packed data run past the entry's size";
    case EntryCheck::BadFlags: return "damaged: unknown mode flags";
    case EntryCheck::BadMethod: return "unknown method";
    case EntryCheck::SizeMismatch: return "damaged: stored size does not fit the TR-DOS fields";
    case EntryCheck::StreamEndsElsewhere:
        return "damaged: the packed data do not end at their stored size";
    }
    return "";
}

} // namespace vorlak

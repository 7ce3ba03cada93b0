// The text of the listing: a heading, one line per entry and a totals line, in a short form
// that fits 80 columns and a long form with the TR-DOS name and the stored CRC field as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/entry_fields.h"
#include "recover/entry_decode.h"

namespace vorlak {

using ListingLine = std::array<char, 160>;

enum class ListingForm : std::uint8_t {
    Short, // start, length, sectors, sizes, saving, method, CRC-32 and the PC name: 78 columns
    Long,  // the TR-DOS name and type first, the CRC field as stored before the PC name
};

// The heading: column names and a rule under them.
[[nodiscard]] ListingLine listingHeading(ListingForm form);
[[nodiscard]] ListingLine listingRule(ListingForm form);

// One entry: the columns of the form for an entry of unpackedSize bytes named pcName.
[[nodiscard]] ListingLine listingLine(ListingForm form, const EntryFields& fields,
                                      std::uint32_t unpackedSize, const char* pcName);

// Entries counted, their unpacked and packed sizes summed, and the saving of the whole.
[[nodiscard]] ListingLine listingTotals(ListingForm form, std::size_t entries,
                                        std::uint64_t unpacked, std::uint64_t packed);

// The CRC-32 of the data as the usual tools print it: an entry stores it complemented.
[[nodiscard]] constexpr std::uint32_t standardCrc(std::uint32_t stored) {
    return ~stored;
}

// The saving in tenths of a percent, as the packer reports it: 1000 x (size - packed) / size,
// truncated, at most 999; a negative one (packed data longer than the data) is kept.
[[nodiscard]] std::int64_t savingPermille(std::uint64_t size, std::uint64_t packed);

// "stored", "imploded 4KA", "imploded 4KB", "imploded 8K", or "method N".
[[nodiscard]] std::array<char, 16> methodText(const EntryFields& fields,
                                              std::uint32_t unpackedSize);

// The result of testing an entry: "OK", "bad CRC", ...
[[nodiscard]] const char* checkText(EntryCheck check);

} // namespace vorlak

// The text of the listing: a heading, one line per entry and a totals line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entry_fields.h"

namespace vorlak {

using ListingLine = std::array<char, 160>;

// The heading: column names and a rule under them.
[[nodiscard]] ListingLine listingHeading();
[[nodiscard]] ListingLine listingRule();

// One entry: TR-DOS name and type, start, length, sectors, unpacked size, packed size, saving,
// method and mode, stored CRC, and the PC file name.
[[nodiscard]] ListingLine listingLine(const EntryFields& fields, std::uint32_t unpackedSize,
                                      const char* pcName);

// Entries counted, their unpacked and packed sizes summed, and the saving of the whole.
[[nodiscard]] ListingLine listingTotals(std::size_t entries, std::uint64_t unpacked,
                                        std::uint64_t packed);

// The saving in tenths of a percent, as the packer reports it: 1000 x (size - packed) / size,
// truncated, at most 999; a negative one (packed data longer than the data) is kept.
[[nodiscard]] std::int64_t savingPermille(std::uint64_t size, std::uint64_t packed);

// "stored", "imploded 4KA", "imploded 4KB", "imploded 8K", or "method N".
[[nodiscard]] std::array<char, 16> methodText(const EntryFields& fields,
                                              std::uint32_t unpackedSize);

} // namespace vorlak

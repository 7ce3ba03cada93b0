// Rebuilding an entry's data and checking it against the entry's CRC.
#pragma once

#include <cstdint>

#include "archive/entry_fields.h"

namespace vorlak {

enum class [[nodiscard]] EntryCheck : std::uint8_t{
    Ok,                  // the data were rebuilt and their CRC is the stored one
    BadCrc,              // rebuilt, but the CRC differs
    StreamEnds,          // the packed stream ran out before the data were complete
    StreamOverrun,       // a match of the stream runs past the end of the data
    StreamEndsElsewhere, // the data were rebuilt, but the stream does not end at the packed size
    BadFlags,            // the flags byte selects no mode
    BadMethod,           // neither stored nor imploded
    SizeMismatch,        // a stored entry's packed size is none of the sizes its fields allow
};

struct DecodedEntry {
    EntryCheck check = EntryCheck::Ok;
    std::uint32_t size = 0; // the unpacked size tried (the one confirmed when check is Ok)
    std::uint32_t crc = 0;  // the CRC of the rebuilt data, when they were rebuilt
};

// Rebuilds the entry whose packed data are at data into out, which has room for MaxEntrySize
// bytes, trying each size the fields allow. A size holds when the data rebuilt to it have the
// stored CRC and, imploded, their stream ends exactly at the packed size; a stored entry's
// packed size is its size. When two sizes hold (the shorter data are then, in one mode, the
// start of the longer ones, e.g. zeros after a running CRC of 0), the larger is taken: it keeps
// every byte the stream gives. When none holds, the result describes the likelier size (the
// first of unpackedSizes).
DecodedEntry decodeEntry(const EntryFields& fields, const std::uint8_t* data, std::uint8_t* out);

// Rebuilds the entry at the one size given (a size decodeEntry confirmed before).
DecodedEntry decodeEntryAs(const EntryFields& fields, const std::uint8_t* data, std::uint32_t size,
                           std::uint8_t* out);

// What is known of an entry's data: nothing yet, or what decoding them gave.
struct EntryLearnt {
    bool decoded = false;
    DecodedEntry result{};
};

// The entry's check, decoding only what is not known yet: with wantData the data are rebuilt
// into out (at the confirmed size when there is one), unless they are known to be damaged.
// learnt takes what was found.
DecodedEntry checkEntry(EntryLearnt& learnt, const EntryFields& fields, const std::uint8_t* data,
                        std::uint8_t* out, bool wantData);

} // namespace vorlak

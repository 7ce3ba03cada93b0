// File names on the PC for TR-DOS files: NAME.$T for Hobeta files, made safe to create in a
// directory whatever bytes the TR-DOS name holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/entry_fields.h"

namespace vorlak {

// The longest name: a leading '_', 8 name characters, "~" and a five-digit number, ".$" and the
// type, and the terminating zero.
constexpr std::size_t PcNameSize = 24;
using PcName = std::array<char, PcNameSize>;

// The Hobeta file name of an entry: the name without its trailing spaces, ".$" and the type.
// Bytes outside '!' to '~', and / \ : * ? " < > |, become '_'; an empty name, or one that
// starts with '.', gets a leading '_'. The result is never "." or "..", never holds a '/'.
[[nodiscard]] PcName hobetaFileName(const EntryFields& fields);

// The same name with a number to tell it from another: "ELITE.$C" and 2 give "ELITE~2.$C".
[[nodiscard]] PcName numberedName(const PcName& name, std::uint32_t number);

// The name a raw file gets: the Hobeta name without its '$' ("ELITE.$C" gives "ELITE.C").
[[nodiscard]] PcName rawFileName(const PcName& hobetaName);

// The 8 name bytes for the console: bytes below 32 and from 127 up shown as '?'.
[[nodiscard]] std::array<char, HobetaNameSize + 1> shownName(const EntryFields& fields);
[[nodiscard]] char shownByte(std::uint8_t byte);

} // namespace vorlak

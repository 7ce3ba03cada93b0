// The argument scan: options, the archive name and the file patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "intake/intake_options.h"

namespace vorlak {

constexpr std::size_t RequestedNameSize = 8;

struct CommandLine {
    const char* archiveName = nullptr; // the first argument that is neither option nor value
    char requestedName[RequestedNameSize + 1] = {}; // -name, at most 8 characters
    std::vector<const char*> filePatterns;          // in command-line order
    IntakeOptions intake;
    bool boot = false; // -boot: the boot program and the unpacker go beside the archive
};

// True when argument is an option: it starts with '-', or with '/' and holds no other '/'
// (a lone "/" included; "/home/me/x.trd" is a path).
[[nodiscard]] bool isOptionArgument(const char* argument);

// Scans argv[1..argc-1]. False when the command line is unusable: an option that matches no
// keyword, or an option whose value is missing. -boot takes no value and is matched whole
// (-BOOT and /boot too; -booty matches nothing). A missing archive name is left for the caller.
[[nodiscard]] bool scanArguments(int argc, const char* const* argv, CommandLine& line);

// Decimal number as the options read it: leading white space, an optional sign, digits up to
// the first non-digit (none give 0), accumulated as a signed 32-bit value that wraps.
[[nodiscard]] std::int32_t readNumber(const char* text);

} // namespace vorlak

// Settings for plain (non-Hobeta) input files, filled once by the argument scan.
#pragma once

#include <cstdint>

namespace vorlak {

struct IntakeOptions {
    std::uint16_t splitSize = 65280; // largest piece in bytes; -split takes 257..65279
    std::uint16_t startAddress = 0;  // TR-DOS start of every piece; -start takes 0..65534
    std::uint8_t typeLetter = 0;     // type of every plain file; 0 = from the extension
};

} // namespace vorlak

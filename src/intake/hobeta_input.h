// What to take from a Hobeta input file, judged from its header and the file's real size.
#pragma once

#include <cstdint>

namespace vorlak {

enum class HobetaVerdict : std::uint8_t {
    Exact,         // the size is what the header promises
    ExtraJunk,     // more bytes than the sectors need
    NotEnoughJunk, // the last sector is cut short, but all the data are there
    Corrupted,     // the data cannot be all there: skip the file
};

struct HobetaPlan {
    HobetaVerdict verdict;
    std::uint32_t bytesTaken; // entry data to read from byte 17 on; 0 when Corrupted
};

// True when header (17 bytes read from a file of fileSize bytes) is a Hobeta header: the file
// has a byte after it, the checksum is right and sizeLow is 0.
[[nodiscard]] bool isHobetaHeader(const std::uint8_t* header, std::uint64_t fileSize);

// The data length is start + 4 for type 'B' (BASIC and its autostart trailer), else length.
[[nodiscard]] HobetaPlan planHobetaIntake(const std::uint8_t* header, std::uint64_t fileSize);

} // namespace vorlak

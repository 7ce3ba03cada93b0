// The fatal errors of opening and loading an archive, and the message of each.
#pragma once

#include <cstdint>

namespace vorlak {

enum class ErrorCode : std::uint8_t {
    CantOpenArchive = 1, // the archive exists but its first volume cannot be opened
    InvalidHobeta = 2,   // a volume's file size, checksum or size word is wrong
    UnexpectedEnd = 3,   // the content ends inside an entry
    MissingVolume = 4,   // a series lacks the volume an entry continues into
    TooLong = 5,         // an entry runs past volume 9, or the image cannot take the data
    NotVorlak = 6,       // a volume's length does not fit its size, or the mark is missing
};

// The message, with "%s" standing for the volume's file name where the message names one.
[[nodiscard]] const char* errorMessage(ErrorCode code);

} // namespace vorlak

// Reading a tape image file whole into memory and listing the TR-DOS files it holds: the
// outcome says what failed and carries the errno of the system call that failed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "tape/tape_files.h"

namespace vorlak {

// A tape as read, its files, and room for one file's sectors.
struct LoadedTape {
    std::vector<std::uint8_t> bytes; // grows to the largest tape read, never shrinks
    std::size_t size = 0;            // of the tape read last
    TapeCatalogue catalogue;
    std::array<std::uint8_t, TapeFileMaxBytes> sectors{};

    [[nodiscard]] std::span<const std::uint8_t> content() const { return {bytes.data(), size}; }
};

struct [[nodiscard]] TapeLoad {
    WholeRead read = WholeRead::CantOpen;
    int error = 0;   // CantOpen, CantSize, CantRead: the failing call's errno (0: none told)
    TapeCheck check; // Read: what reading found; TooLong: TooLong with the file's size
};

// Reads the tape at path and lists its files, as of format, into tape.catalogue; the tape's
// file name (path's last component) names its headerless data. The catalogue is usable when
// read is Read and check.status Valid.
[[nodiscard]] TapeLoad loadTapeFile(const char* path, TapeFormat format, LoadedTape& tape);

} // namespace vorlak

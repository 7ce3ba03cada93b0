// Where an input file's bytes come from: an open file, or bytes in memory standing in for one
// (a file inside a disk image: its rebuilt Hobeta header, then its sectors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file.h"

namespace vorlak {

struct InputSource {
    File* file = nullptr;                 // when set, the bytes are the file's
    std::span<const std::uint8_t> head{}; // otherwise head, then body
    std::span<const std::uint8_t> body{};
    std::size_t position = 0;
};

[[nodiscard]] inline InputSource fileInput(File& file) {
    return {&file, {}, {}, 0};
}

[[nodiscard]] inline InputSource memoryInput(std::span<const std::uint8_t> head,
                                             std::span<const std::uint8_t> body) {
    return {nullptr, head, body, 0};
}

// Reads up to n bytes from the current position; returns how many arrived.
[[nodiscard]] std::size_t readInput(InputSource& source, std::uint8_t* destination, std::size_t n);

// Sets the position back to the first byte.
[[nodiscard]] bool rewindInput(InputSource& source);

} // namespace vorlak

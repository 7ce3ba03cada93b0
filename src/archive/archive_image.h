// The whole archive content in memory: ten volumes' worth of bytes and an append position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlak {

constexpr std::uint32_t VolumeCapacity = 65280; // 255 sectors: the largest TR-DOS file
constexpr std::uint32_t MaxVolumes = 10;
constexpr std::uint32_t ArchiveCapacity = MaxVolumes * VolumeCapacity;
static_assert(ArchiveCapacity == 652800);
static_assert(VolumeCapacity % 256 == 0, "volume filler never reaches past the image");

enum class AppendResult : std::uint8_t {
    Appended, // the bytes are in the image
    Full,     // they did not fit; nothing was copied
};

struct ArchiveImage {
    // Zero at start; bytes past appendPosition stay zero unless a rewind left discarded ones.
    std::array<std::uint8_t, ArchiveCapacity> bytes{};
    std::uint32_t appendPosition = 0;

    // Copies n bytes to the end when they fit (an exact fit included); otherwise copies nothing.
    [[nodiscard]] AppendResult append(const std::uint8_t* source, std::size_t n);

    // Sets appendPosition back to p (at most appendPosition); the bytes behind stay as they are.
    void rewind(std::uint32_t p);
};

} // namespace vorlak

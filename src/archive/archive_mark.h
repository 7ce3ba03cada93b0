// What makes a Hobeta file a volume of an archive: type 'V' and "RK" in the start field (the
// bytes "VRK" at header offset 8), and from volume 1 on the follower name "********", which
// names no archive. vorlak's loader, its volume layout and the search of disk images all test
// these same bytes.
#pragma once

#include <array>
#include <cstdint>

#include "archive/hobeta_header.h"

namespace vorlak {

constexpr std::uint8_t VolumeType = 'V';
constexpr std::uint16_t VolumeStart = 'R' | ('K' << 8); // low byte first
constexpr std::uint8_t FollowerNameByte = '*';

using HobetaName = std::array<std::uint8_t, HobetaNameSize>;

// "********": the name of volumes 1 to 9 of every series.
[[nodiscard]] constexpr HobetaName followerName() {
    HobetaName name{};
    name.fill(FollowerNameByte);
    return name;
}

[[nodiscard]] constexpr bool isFollowerName(const HobetaName& name) {
    return name == followerName();
}

// True when the header of volume volumeIndex carries the mark: type and start as above, and
// from volume 1 on the follower name.
[[nodiscard]] bool hasArchiveMark(const HobetaHeader& header, unsigned volumeIndex);

} // namespace vorlak

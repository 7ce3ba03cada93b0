#include "unpacker/unpacker_code.h"

namespace vorlak {

namespace {

// The entry table (three jumps, the outcome byte) and a few bytes behind it: each jump lands
// on a RET with carry set.
constexpr std::uint8_t PlaceholderCode[] = {
    0xC3, 0x0A, 0xE0, 0xC3, 0x0A, 0xE0, 0xC3, 0x0A, 0xE0, 0x00, 0x37, 0xC9,
};

} // namespace

std::span<const std::uint8_t> unpackerCode() {
    return PlaceholderCode;
}

} // namespace vorlak

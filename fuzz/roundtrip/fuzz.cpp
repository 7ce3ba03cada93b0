// The round trip: arbitrary data packed and read back must equal the input, with the crc right.
// Input: byte 0 chooses packEntry (0) or one forced mode (1..3: 4KA, 4KB, 8K); byte 1 how many
// times the rest is repeated (up to the largest entry), so that inputs reach several blocks.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/fuzz_support.h"
#include "explode/explode.h"
#include "format/crc32.h"
#include "implode/pack_entry.h"

using namespace vorlak;
using fuzz::require;

namespace {

// A stream takes at most 14 bits per byte (an 8K-mode literal of 13 bits and its flag) and the
// end bit, so this room always takes the whole stream.
constexpr std::size_t StreamRoom = 2 * MaxEntrySize + 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static Imploder engine;
    static std::array<std::uint8_t, StreamRoom> packed;
    const std::size_t pattern = size - 2;
    const std::size_t length = std::min<std::size_t>(pattern * (1 + data[1] % 64), MaxEntrySize);
    std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[length + 1]);
    for (std::size_t i = 0; i < length; ++i) source[i] = data[2 + i % pattern];
    const auto n = static_cast<std::uint32_t>(length);
    std::unique_ptr<std::uint8_t[]> unpacked(new std::uint8_t[length + 1]);

    const unsigned choice = data[0] % 4;
    if (choice == 0) {
        const PackResult result = packEntry(engine, source.get(), n, packed.data(), n);
        require(result.crc == crc32(source.get(), length), "crc of the data");
        require(result.flags <= 1 && result.packedSize <= n, "flags, packed size");
        if (result.method == MethodStored) {
            require(result.packedSize == n && std::memcmp(packed.data(), source.get(), n) == 0,
                    "a stored entry holds the data");
            return 0;
        }
        require(result.method == MethodImploded && result.packedSize < n, "imploded is smaller");
        require(explodeStream(packed.data(), result.packedSize, n, result.flags, unpacked.get()) ==
                    ExplodeResult::Ok,
                "the stream reads back");
    } else {
        const auto mode = static_cast<CompressionMode>(choice - 1);
        const std::uint32_t streamSize =
            implodeEntry(engine, mode, source.get(), n, packed.data(), StreamRoom);
        require(streamSize < StreamRoom, "the whole stream was delivered");
        require(explodeStreamInMode(packed.data(), streamSize, n, mode, unpacked.get()) ==
                    ExplodeResult::Ok,
                "the stream reads back in its mode");
    }
    require(std::memcmp(unpacked.get(), source.get(), length) == 0, "the data come back");
    return 0;
}

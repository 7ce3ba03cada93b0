// The engine against the plain packer of the tests, which follows the search rules with a naive
// walk over every earlier position: whatever the data, the streams must be the same bytes, so
// none of the engine's shortcuts (index, tags, tie skipping, border-table scan) may change a
// token. Input: byte 0 the mode (bits 0-1: 0..2 for 4KA, 4KB, 8K) and the speed-ups of the
// search turned off (bits 2-7, a set of SpeedUp values shifted by 2); byte 1 how many times the
// rest is repeated, up to 49152 bytes (into a second index build in every mode).
#include <algorithm>
#include <array>
#include <vector>

#include "common/fuzz_support.h"
#include "implode/pack_entry.h"
#include "reference_packer.h"

using namespace vorlak;
using fuzz::require;

constexpr std::size_t MaxLength = 49152;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] % 4 == 3) return 0;
    static Imploder engine;
    static std::array<std::uint8_t, 2 * MaxLength + 16> packed;
    engine.searchOptions.off = static_cast<std::uint8_t>(data[0] >> 2);
    const auto mode = static_cast<CompressionMode>(data[0] % 4);
    const std::size_t pattern = size - 2;
    const std::size_t length = std::min<std::size_t>(pattern * (1 + data[1] % 32), MaxLength);
    std::vector<std::uint8_t> source(length);
    for (std::size_t i = 0; i < length; ++i) source[i] = data[2 + i % pattern];

    const std::uint32_t n =
        implodeEntry(engine, mode, source.data(), static_cast<std::uint32_t>(length), packed.data(),
                     static_cast<std::uint32_t>(packed.size()));
    const std::vector<std::uint8_t> expected = test::referenceImplode(source, mode);
    require(n < packed.size(), "the whole stream was delivered");
    require(std::equal(packed.begin(), packed.begin() + n, expected.begin(), expected.end()),
            "the engine's stream is the plain rules' stream");
    return 0;
}

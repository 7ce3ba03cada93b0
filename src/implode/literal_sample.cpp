/*
 * Compares the summed code lengths of the sample with 8 bits per byte, so the mean is judged
 * without a division.
 */
#include "implode/literal_sample.h"

#include "format/stream_format.h"

namespace vorlak {

std::uint8_t sampleLiterals(const std::uint8_t* data, std::uint32_t length) {
    constexpr std::uint32_t SampleSize = 3072;
    constexpr std::uint32_t LateSampleFrom = 12288; // from this length on, sample further in
    constexpr std::uint32_t LateSampleStart = LateSampleFrom - SampleSize;
    if (length < 2) return 1;
    std::uint32_t start = 0;
    std::uint32_t count = SampleSize;
    if (length < SampleSize) {
        count = length & ~1u;
    } else if (length >= LateSampleFrom) {
        start = LateSampleStart;
    }
    std::uint32_t sum = 0;
    for (std::uint32_t i = start; i < start + count; ++i) sum += LiteralLengths[data[i]];
    // A mean of exactly 8 bits gives 0: over two bytes, a sum of 15 returns 1 and 16 returns 0.
    return sum < 8 * count ? 1 : 0;
}

} // namespace vorlak

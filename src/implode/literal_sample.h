// The flags decision: are the entry's bytes cheap under the fixed literal code?
#pragma once

#include <cstdint>

namespace vorlak {

// 1 when the mean literal code length over the sample is below 8 bits (and for fewer than two
// bytes, which have no sample), else 0. The sample: the first even number of bytes below 3072,
// bytes 0 to 3071 below 12288, bytes 9216 to 12287 from there on.
std::uint8_t sampleLiterals(const std::uint8_t* data, std::uint32_t length);

} // namespace vorlak

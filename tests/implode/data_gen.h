// Seeded, replayable test data. The seed is printed by the tests that use it; set
// VORLAK_TEST_SEED to replay another one.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorlak::test {

enum class DataKind { Random, SmallAlphabet, Text, Runs, Periodic, Structured };
std::string kindName(DataKind kind);

// `size` bytes of the given kind; the same seed gives the same bytes.
std::vector<std::uint8_t> generate(DataKind kind, std::size_t size, std::uint64_t seed);

// The seed for this run: VORLAK_TEST_SEED if set, else a fixed one.
std::uint64_t testSeed();

} // namespace vorlak::test

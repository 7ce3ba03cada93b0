/*
 * Produces repeatable test bytes of several shapes. One generator, started from the caller's seed,
 * supplies every random choice in turn, so the number and order of draws are part of the result:
 * an extra draw changes what follows for the same seed. The loops run until there are at least
 * `size` bytes, and a shared cut at the end trims the excess. Only testSeed reads the environment;
 * generate takes its seed as an argument.
 */
#include "data_gen.h"

#include <array>
#include <cstdlib>

namespace vorlak::test {

std::string kindName(DataKind kind) {
    switch (kind) {
    case DataKind::Random: return "random";
    case DataKind::SmallAlphabet: return "small-alphabet";
    case DataKind::Text: return "text";
    case DataKind::Runs: return "runs";
    case DataKind::Periodic: return "periodic";
    case DataKind::Structured: return "structured";
    }
    return "?";
}

std::uint64_t testSeed() {
    // Base 0 accepts decimal, 0x hex and octal with a leading 0. Text that is not a number gives
    // seed 0, not the default below.
    if (const char* text = std::getenv("VORLAK_TEST_SEED")) return std::strtoull(text, nullptr, 0);
    return 0x5EED1234;
}

std::vector<std::uint8_t> generate(DataKind kind, std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    // n must not be 0. A plain remainder gives the same values with every standard library, which
    // std::uniform_int_distribution does not promise.
    auto below = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
    std::vector<std::uint8_t> out;
    out.reserve(size + 512);
    switch (kind) {
    case DataKind::Random:
        while (out.size() < size) out.push_back(static_cast<std::uint8_t>(rng()));
        break;
    case DataKind::SmallAlphabet: {
        // Two to four symbols; four bytes are drawn in any case, and some may be equal.
        const std::uint32_t symbols = 2 + below(3);
        std::array<std::uint8_t, 4> alphabet{};
        for (auto& a : alphabet) a = static_cast<std::uint8_t>(rng());
        while (out.size() < size) out.push_back(alphabet[below(symbols)]);
        break;
    }
    case DataKind::Text: {
        static const std::array<const char*, 16> words = {
            "the",   "archive", "disk",   "sector", "file", "of",   "and",    "LOAD",
            "PRINT", "tape",    "screen", "a",      "to",   "game", "10 REM", "GO TO"};
        while (out.size() < size) {
            const std::string word = words[below(words.size())];
            out.insert(out.end(), word.begin(), word.end());
            out.push_back(below(9) == 0 ? '\n' : ' ');
        }
        break;
    }
    case DataKind::Runs:
        while (out.size() < size) {
            const auto value = static_cast<std::uint8_t>(below(4) == 0 ? rng() : 0);
            // The inner draw picks the limit: one run in three may reach 700 bytes, the others at
            // most 40.
            const std::uint32_t length = 1 + below(below(3) == 0 ? 700 : 40);
            out.insert(out.end(), length, value);
        }
        break;
    case DataKind::Periodic: {
        const std::uint32_t period = 1 + below(40);
        std::vector<std::uint8_t> unit(period);
        for (auto& u : unit) u = static_cast<std::uint8_t>(rng());
        while (out.size() < size) {
            // The index is the size before the push. A fault below alters only the output, so the
            // pattern carries on in step after it.
            out.push_back(unit[out.size() % period]);
            if (below(500) == 0) out.back() ^= 0x5A; // an occasional fault in the pattern
        }
        break;
    }
    case DataKind::Structured: {
        // Records: a counter, a few flag bytes, little-endian addresses and code-like bytes.
        std::uint32_t counter = below(1000);
        while (out.size() < size) {
            out.push_back(static_cast<std::uint8_t>(counter));
            out.push_back(static_cast<std::uint8_t>(counter >> 8));
            out.push_back(below(2) ? 0x00 : 0xFF);
            const std::uint32_t address = 0x5B00 + below(0x400);
            out.push_back(static_cast<std::uint8_t>(address));
            out.push_back(static_cast<std::uint8_t>(address >> 8));
            static const std::array<std::uint8_t, 8> opcodes = {0x3E, 0x21, 0xCD, 0xC9,
                                                                0x18, 0x10, 0xED, 0x77};
            // below(6) is drawn once, as the loop starts, so a record has 5 to 10 bytes.
            for (std::uint32_t i = below(6); i > 0; --i) out.push_back(opcodes[below(8)]);
            counter += 1 + below(3);
        }
        break;
    }
    }
    out.resize(size);
    return out;
}

} // namespace vorlak::test

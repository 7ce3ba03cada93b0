// Test helpers: a slow, independent reading of a packed stream into its tokens (bit by bit,
// codes matched against the fixed code sets), and packing helpers.
#pragma once

#include "format/stream_format.h"
#include "implode/imploder.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorlak::test {

struct Token {
    bool literal = true;
    std::uint32_t value = 0;    // the byte of a literal, the length of a match
    std::uint32_t distance = 0; // matches only
    bool operator==(const Token&) const = default;
};
inline Token lit(std::uint32_t byte) {
    return {true, byte, 0};
}
inline Token match(std::uint32_t length, std::uint32_t distance) {
    return {false, length, distance};
}
void PrintTo(const Token& token, std::ostream* os);

struct Trace {
    std::vector<Token> tokens;
    std::uint64_t tokenBits = 0; // T: the bits taken by the tokens
    bool complete = false;       // the tokens produced exactly unpackedSize bytes in the stream
};

Trace traceTokens(const std::vector<std::uint8_t>& stream, CompressionMode mode,
                  std::uint32_t unpackedSize);

// A fresh engine on the heap whose live percentage goes into `progress`.
struct TestEngine {
    std::unique_ptr<Imploder> engine = std::make_unique<Imploder>();
    std::string progress;
    TestEngine();
};

// The whole stream of `data` in the given mode (with room for any length).
std::vector<std::uint8_t> implodeAll(Imploder& engine, CompressionMode mode,
                                     const std::vector<std::uint8_t>& data);

std::vector<std::uint8_t> bytes(std::initializer_list<int> values);

} // namespace vorlak::test

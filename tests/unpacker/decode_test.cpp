// The Z80 decoder (the unpacker's memory-to-memory entry) against the engine: every stream the
// packer writes for the test data and for real files, in all three modes and around block and
// window sizes, decodes to its input; damaged and random streams end with carry set or with
// exactly the unpacked size, and never touch memory outside their bounds.
#include "explode/explode.h"
#include "implode/data_gen.h"
#include "implode/pack_entry.h"
#include "unpacker/unpacker_code.h"
#include "unpacker/z80_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace vorlak {
namespace {

using test::DataKind;
using test::Z80Outcome;
using test::Z80Rig;

// The destination follows the stack; the stream follows the destination.
constexpr std::uint16_t Destination = 0x0200;
// The most a decode may take, per output byte and in all.
constexpr std::uint64_t TstatesPerByte = 2000;
constexpr std::uint64_t TstatesAtMost = 100000;

struct Decoded {
    Z80Outcome outcome;
    std::vector<std::uint8_t> output;
};

// Runs start+0 on stream with the given size and flags; the destination starts filled with
// 0xEE so that bytes it never wrote show.
Decoded decodeOnZ80(const std::vector<std::uint8_t>& stream, std::uint32_t unpackedSize,
                    std::uint8_t flags) {
    auto rig = std::make_unique<Z80Rig>();
    rig->stackRoom = 64; // the decoder's frame and calls, all of its stack
    const std::uint32_t streamAt = Destination + unpackedSize;
    EXPECT_LE(streamAt + stream.size(), kUnpackerStart) << "the test's buffers overlap the code";
    std::fill_n(rig->memory.begin() + Destination, unpackedSize, 0xEE);
    std::copy(stream.begin(), stream.end(), rig->memory.begin() + streamAt);
    rig->writable = {{Destination, streamAt}};
    rig->readable = {{streamAt, static_cast<std::uint32_t>(streamAt + stream.size())}};
    test::Z80Registers in;
    in.af = static_cast<std::uint16_t>(flags << 8);
    in.hl = static_cast<std::uint16_t>(streamAt);
    in.ix = static_cast<std::uint16_t>(stream.size());
    in.de = Destination;
    in.bc = static_cast<std::uint16_t>(unpackedSize);
    Decoded out;
    out.outcome = rig->call(kUnpackerDecode, in, TstatesAtMost + TstatesPerByte * unpackedSize);
    out.output.assign(rig->memory.begin() + Destination,
                      rig->memory.begin() + Destination + unpackedSize);
    return out;
}

std::vector<std::uint8_t> implode(const std::vector<std::uint8_t>& data, CompressionMode mode) {
    auto engine = std::make_unique<Imploder>();
    // Coded literals of bytes that hardly compress take up to 14 bits each.
    std::vector<std::uint8_t> stream(data.size() * 2 + 1024);
    const std::uint32_t n =
        implodeEntry(*engine, mode, data.data(), static_cast<std::uint32_t>(data.size()),
                     stream.data(), static_cast<std::uint32_t>(stream.size()));
    EXPECT_LT(n, stream.size()) << "the stream did not fit";
    stream.resize(n);
    return stream;
}

std::uint8_t flagsOf(CompressionMode mode) {
    return mode == CompressionMode::Mode4KA ? 0 : 1;
}

void expectDecodes(const std::vector<std::uint8_t>& data, CompressionMode mode,
                   const std::string& what) {
    const std::vector<std::uint8_t> stream = implode(data, mode);
    const Decoded d = decodeOnZ80(stream, static_cast<std::uint32_t>(data.size()), flagsOf(mode));
    ASSERT_TRUE(d.outcome.returned) << what << ": " << d.outcome.fault;
    EXPECT_EQ(d.outcome.fault, "") << what;
    EXPECT_FALSE(d.outcome.carry()) << what;
    EXPECT_TRUE(d.output == data) << what << ": the output differs";
}

// The worked streams, byte for byte as the format defines them.
TEST(UnpackerDecode, WorkedStreams) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::vector<std::uint8_t> data;
        std::uint8_t flags;
    };
    const std::vector<Case> cases = {
        // one match of 100 at distance 320, wholly in the zeros before the data
        {"100 zeros", {0xFE, 0x04, 0xF8, 0x48}, std::vector<std::uint8_t>(100, 0), 0},
        // three literals, then a match of 6 at distance 3 overlapping what it writes
        {"ABCABCABC",
         {0x83, 0x0A, 0x1D, 0x22, 0x5C, 0x03},
         {'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B', 'C'},
         1},
    };
    for (const Case& c : cases) {
        const Decoded d = decodeOnZ80(c.stream, static_cast<std::uint32_t>(c.data.size()), c.flags);
        EXPECT_EQ(d.outcome.fault, "") << c.name;
        EXPECT_FALSE(d.outcome.carry()) << c.name;
        EXPECT_TRUE(d.output == c.data) << c.name;
    }
    // 5632 letters a: coded literals and a 320-byte match at distance 2 (the 8K mode).
    expectDecodes(std::vector<std::uint8_t>(5632, 'a'), CompressionMode::Mode8K, "5632 a");
}

// Every kind of test data in every mode, at sizes around the blocks (10240 and 6144 bytes),
// the windows (4096 and 8192) and the size that selects the 8K mode (5632).
TEST(UnpackerDecode, EngineStreamsAtBoundaries) {
    const std::uint64_t seed = test::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<std::uint32_t> small = {1, 2, 3, 65, 66, 321, 4095, 4097, 5631};
    const std::vector<std::uint32_t> large = {5632, 6143, 6145, 8193, 10241, 12289, 20481};
    const DataKind kinds[] = {DataKind::Random, DataKind::SmallAlphabet, DataKind::Text,
                              DataKind::Runs,   DataKind::Periodic,      DataKind::Structured};
    for (DataKind kind : kinds) {
        for (std::uint32_t size : small) {
            const auto data = test::generate(kind, size, seed + size);
            const std::string what = test::kindName(kind) + " " + std::to_string(size);
            expectDecodes(data, CompressionMode::Mode4KA, what + " 4KA");
            expectDecodes(data, CompressionMode::Mode4KB, what + " 4KB");
        }
        for (std::uint32_t size : large) {
            const auto data = test::generate(kind, size, seed + size);
            const std::string what = test::kindName(kind) + " " + std::to_string(size);
            expectDecodes(data, CompressionMode::Mode4KA, what + " 4KA");
            expectDecodes(data, CompressionMode::Mode8K, what + " 8K");
        }
    }
}

// Real Spectrum files of this machine, where its packages put them (a piece of at most 24K
// of each, so that destination and stream fit below the code).
TEST(UnpackerDecode, RealFiles) {
    const char* const files[] = {"/usr/share/spectrum-roms/opense.rom",
                                 "/usr/share/fuse/keyboard.scr", "/usr/share/fuse/fuse.font",
                                 "/usr/share/common-licenses/GPL-3"};
    int found = 0;
    for (const char* name : files) {
        std::ifstream in(name, std::ios::binary);
        if (!in) continue;
        std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        data.resize(std::min<std::size_t>(data.size(), 24576));
        ++found;
        expectDecodes(data, CompressionMode::Mode4KA, name);
        expectDecodes(data, chooseMode(1, static_cast<std::uint32_t>(data.size())), name);
    }
    if (found == 0) GTEST_SKIP() << "none of the real files is installed";
}

// A stream cut short anywhere before its last byte leaves carry set, within its bounds.
TEST(UnpackerDecode, TruncatedStreamsFail) {
    const auto data = test::generate(DataKind::Text, 9000, 7);
    for (CompressionMode mode : {CompressionMode::Mode4KA, CompressionMode::Mode8K}) {
        const std::vector<std::uint8_t> stream = implode(data, mode);
        for (std::size_t keep :
             {std::size_t{0}, std::size_t{1}, stream.size() / 2, stream.size() - 1}) {
            const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + keep);
            const Decoded d = decodeOnZ80(cut, 9000, flagsOf(mode));
            EXPECT_EQ(d.outcome.fault, "") << keep;
            EXPECT_TRUE(d.outcome.returned) << keep;
            EXPECT_TRUE(d.outcome.carry()) << keep << " bytes of " << stream.size();
        }
    }
}

// Random bytes as streams: complete codes make many of them valid, so each either ends with
// carry set or yields exactly what the engine's reader makes of it, in bounded time.
TEST(UnpackerDecode, RandomStreamsStayInBounds) {
    const std::uint64_t seed = test::testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    int valid = 0;
    for (int round = 0; round < 300; ++round) {
        // Sizes around what the stream's bits can describe, so that many streams are valid;
        // every third round in the 8K mode.
        const bool wide = round % 3 == 2;
        std::vector<std::uint8_t> stream(wide ? 3000 + random() % 2000 : random() % 600);
        for (std::uint8_t& b : stream) b = static_cast<std::uint8_t>(random());
        const auto flags = static_cast<std::uint8_t>(wide || random() % 2 == 1);
        const auto unpacked =
            static_cast<std::uint32_t>(wide ? 5632 + random() % 1000 : random() % 1200);
        const Decoded d = decodeOnZ80(stream, unpacked, flags);
        ASSERT_EQ(d.outcome.fault, "") << "round " << round;
        ASSERT_TRUE(d.outcome.returned);
        std::vector<std::uint8_t> expected(unpacked);
        const ExplodeResult r =
            // The entry point takes its bytes from at most IX of stream: what follows them is
            // not its business, so the reference reads the same way.
            explodeStream(stream.data(), stream.size(), unpacked, flags, expected.data(),
                          StreamEnd::Ignored);
        ASSERT_EQ(d.outcome.carry(), r != ExplodeResult::Ok) << "round " << round;
        if (r == ExplodeResult::Ok) {
            ++valid;
            EXPECT_TRUE(d.output == expected) << "round " << round;
        }
    }
    RecordProperty("valid", valid);
}

TEST(UnpackerDecode, EdgesOfTheContract) {
    // No bytes wanted: done at once, whatever the stream.
    Decoded d = decodeOnZ80({}, 0, 1);
    EXPECT_EQ(d.outcome.fault, "");
    EXPECT_FALSE(d.outcome.carry());
    // Flags other than 0 and 1 name no mode.
    d = decodeOnZ80({0xFE, 0x04, 0xF8, 0x48}, 100, 2);
    EXPECT_EQ(d.outcome.fault, "");
    EXPECT_TRUE(d.outcome.carry());
    // A match longer than the bytes still wanted is damage, not a write past the end.
    d = decodeOnZ80({0xFE, 0x04, 0xF8, 0x48}, 99, 0);
    EXPECT_EQ(d.outcome.fault, "");
    EXPECT_TRUE(d.outcome.carry());
    // BASIC's HL' and the caller's IX come back.
    d = decodeOnZ80({0xFE, 0x04, 0xF8, 0x48}, 100, 0);
    EXPECT_EQ(d.outcome.registers.hlShadow, test::Z80Registers{}.hlShadow);
    EXPECT_EQ(d.outcome.registers.ix, 4);
    EXPECT_EQ(d.outcome.registers.iy, 0x5C3A);
}

TEST(UnpackerDecode, CodeFitsItsPlace) {
    // Above the code come the UDGs, which the unpacker leaves alone.
    EXPECT_LE(kUnpackerStart + unpackerCode().size(), 0xFF58u);
    EXPECT_EQ(unpackerCode()[0], 0xC3); // JP decode
    EXPECT_EQ(unpackerCode()[3], 0xC3); // JP extract
    EXPECT_EQ(unpackerCode()[6], 0xC3); // JP extract for BASIC
}

} // namespace
} // namespace vorlak

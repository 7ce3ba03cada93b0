#include "implode/bit_writer.h"
#include "implode/token_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorlak {
namespace {

TEST(BitWriter, FieldsGoLowestBitFirst) {
    BitWriter bits;
    putBits(bits, 0x7E, 7); // flag 0 and six low distance bits 111111
    putBits(bits, 0x09, 5); // its low bit lands in bit 7 of the first byte
    EXPECT_EQ(bits.block[0], 0xFE);
    EXPECT_EQ(bits.block[1], 0x04);
    EXPECT_EQ(bits.w, 1u);
    EXPECT_EQ(bits.b, 4u);
}

TEST(BitWriter, AWholeTokenLandsAsItsFieldsDo) {
    // A token of the longest width and a short one, after a lead of bits that puts it at every
    // bit of the first byte and at the last byte of the block, spilling into the spare bytes.
    const std::uint64_t longest = 0x1A5C3F0E9; // 33 bits
    for (std::uint32_t lead : {0u, 1u, 5u, 7u, 8 * 1023u, 8 * 1023u + 3, 8 * 1023u + 7}) {
        for (std::uint32_t width : {MaxTokenWidth, 9u}) {
            SCOPED_TRACE(testing::Message() << lead << " lead bits, width " << width);
            const std::uint64_t token = longest & ((std::uint64_t{1} << width) - 1);
            BitWriter whole;
            BitWriter fields;
            for (BitWriter* bits : {&whole, &fields}) {
                for (std::uint32_t n = 0; n < lead; n += 16) {
                    putBits(*bits, 0xB5A3 & ((1u << std::min(16u, lead - n)) - 1),
                            std::min(16u, lead - n));
                }
            }
            putToken(whole, token, width);
            for (std::uint32_t n = 0; n < width; n += 16) {
                const std::uint32_t w = std::min(16u, width - n);
                putBits(fields, static_cast<std::uint32_t>(token >> n) & ((1u << w) - 1), w);
            }
            EXPECT_EQ(whole.block, fields.block);
            EXPECT_EQ(whole.w, fields.w);
            EXPECT_EQ(whole.b, fields.b);
        }
    }
}

TEST(BitWriter, ClosingBitOnlyWhenTheLastByteIsPartial) {
    BitWriter partial;
    putBits(partial, 0x1FF, 9);
    closeStream(partial);
    EXPECT_EQ(partial.w, 2u);
    EXPECT_EQ(partial.block[1], 0x03); // bit 8 from the field, bit 9 the closing bit

    BitWriter whole;
    putBits(whole, 0xAB, 8);
    closeStream(whole);
    EXPECT_EQ(whole.w, 1u);
    EXPECT_EQ(whole.block[1], 0x00);
}

// Writes `count` 9-bit fields and flushes after each whole token, as the packer does.
std::vector<std::uint8_t> writeFields(std::uint32_t count, std::uint32_t capacity,
                                      std::uint32_t* capacityLeft) {
    BitWriter bits;
    std::vector<std::uint8_t> out(capacity + 1, 0xEE);
    Destination destination{out.data(), capacity};
    for (std::uint32_t i = 0; i < count; ++i) {
        putBits(bits, ((i & 0xFF) << 1) | 1u, 9);
        if (i % 5 == 4) putBits(bits, 0xFFFF, 16); // some wider fields too
        flushIfFull(bits, destination);
    }
    closeStream(bits);
    deliverOutput(bits, destination, bits.w);
    *capacityLeft = destination.capacityLeft;
    out.resize(capacity - destination.capacityLeft + 1);
    return out;
}

// The same bits through a plain bit-by-bit writer with no blocks.
std::vector<std::uint8_t> referenceFields(std::uint32_t count) {
    std::vector<std::uint8_t> out;
    std::uint64_t bit = 0;
    auto put = [&](std::uint32_t value, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i, ++bit) {
            if (bit % 8 == 0) out.push_back(0);
            out.back() = static_cast<std::uint8_t>(out.back() | (((value >> i) & 1u) << (bit % 8)));
        }
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        put(((i & 0xFF) << 1) | 1u, 9);
        if (i % 5 == 4) put(0xFFFF, 16);
    }
    if (bit % 8 != 0) put(1, 1);
    return out;
}

TEST(BitWriter, TokensCrossingTheBlockBoundaryDeliverTheSameStream) {
    const std::uint32_t count = 3000; // well over two blocks, with fields straddling byte 1024
    const std::vector<std::uint8_t> expected = referenceFields(count);
    std::uint32_t left = 0;
    std::vector<std::uint8_t> out = writeFields(count, 10000, &left);
    EXPECT_EQ(out.back(), 0xEE); // nothing written past the delivered bytes
    out.pop_back();
    EXPECT_EQ(out, expected);
}

TEST(BitWriter, DeliveryIsCutAtTheCapacity) {
    const std::vector<std::uint8_t> expected = referenceFields(3000);
    for (std::uint32_t capacity : {0u, 1u, 1023u, 1024u, 1025u, 2500u}) {
        SCOPED_TRACE(capacity);
        std::uint32_t left = 99;
        std::vector<std::uint8_t> out = writeFields(3000, capacity, &left);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(out.back(), 0xEE);
        out.pop_back();
        EXPECT_EQ(out, std::vector<std::uint8_t>(expected.begin(), expected.begin() + capacity));
    }
}

} // namespace
} // namespace vorlak

#include "archive/hobeta_header.h"

#include <gtest/gtest.h>

#include "format/byte_order.h"

namespace vorlak {
namespace {

HobetaHeader filled(std::uint8_t value) {
    HobetaHeader h{};
    for (std::size_t i = 0; i < HobetaField::Checksum; ++i) h[i] = value;
    return h;
}

TEST(HobetaChecksum, WorkedValues) {
    HobetaHeader code{};
    const char name[] = "ABCDEFGH";
    for (int i = 0; i < 8; ++i)
        code[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(name[i]);
    code[HobetaField::Type] = 'C';
    writeLe16(code.data() + HobetaField::Start, 0x8000);
    writeLe16(code.data() + HobetaField::Length, 0x1B00);
    code[HobetaField::Sectors] = 27;

    struct Case {
        HobetaHeader header;
        std::uint16_t checksum;
        std::uint8_t low, high;
    };
    const Case cases[] = {
        {filled(0), 105, 0x69, 0x00},
        {code, 8326, 0x86, 0x20},
        // The 15-byte sum (3825) is taken whole; only the final value wraps.
        {filled(0xFF), 90, 0x5A, 0x00},
    };
    for (Case c : cases) {
        EXPECT_EQ(hobetaChecksum(c.header.data()), c.checksum);
        EXPECT_EQ(sealHobetaHeader(c.header.data()),
                  StoredChecksum::Wrong); // bytes 15..16 were zero or 0xFF..
        EXPECT_EQ(c.header[15], c.low);
        EXPECT_EQ(c.header[16], c.high);
        EXPECT_EQ(sealHobetaHeader(c.header.data()),
                  StoredChecksum::Right); // sealed: a second call finds it right
    }
}

TEST(HobetaChecksum, EveryCoveredByteAndBothChecksumBytesCount) {
    HobetaHeader sealed = filled(0x41);
    (void)sealHobetaHeader(sealed.data());
    // A stored value wrong only in its high byte is wrong.
    HobetaHeader high = sealed;
    high[16] ^= 0x01;
    EXPECT_EQ(sealHobetaHeader(high.data()), StoredChecksum::Wrong);
    EXPECT_EQ(high, sealed);
    // sizeLow and sectors are covered like every other byte.
    for (std::size_t i : {HobetaField::SizeLow, HobetaField::Sectors, std::size_t{0}}) {
        HobetaHeader changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_EQ(sealHobetaHeader(changed.data()), StoredChecksum::Wrong) << "byte " << i;
    }
}

} // namespace
} // namespace vorlak

// Recognising a Hobeta header and judging the file's size against it.
#include <gtest/gtest.h>

#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "intake/hobeta_input.h"

namespace vorlak {
namespace {

HobetaHeader makeHeader(std::uint8_t type, std::uint16_t start, std::uint16_t length,
                        std::uint8_t sectors) {
    HobetaHeader header{};
    std::copy_n("ELITE   ", 8, header.begin());
    header[HobetaField::Type] = type;
    writeLe16(header.data() + HobetaField::Start, start);
    writeLe16(header.data() + HobetaField::Length, length);
    header[HobetaField::Sectors] = sectors;
    // Sealing comes last because the checksum depends on the fields set above; a field changed
    // later needs a new seal.
    sealHobetaHeader(header.data());
    return header;
}

TEST(HobetaRecognition, NeedsAByteAfterTheHeaderARightChecksumAndZeroSizeLow) {
    HobetaHeader header = makeHeader('C', 0, 10, 1);
    EXPECT_TRUE(isHobetaHeader(header.data(), 18));
    EXPECT_FALSE(isHobetaHeader(header.data(), 17));

    // Flipping a bit in the high checksum byte shows that both of its bytes are compared, not just
    // the low one.
    HobetaHeader badHigh = header;
    badHigh[HobetaField::Checksum + 1] ^= 1;
    EXPECT_FALSE(isHobetaHeader(badHigh.data(), 273));

    HobetaHeader sizeLow = header;
    sizeLow[HobetaField::SizeLow] = 1;
    // Sealed again so that the checksum is right and the nonzero low size byte is the only reason
    // left for refusal.
    sealHobetaHeader(sizeLow.data());
    EXPECT_FALSE(isHobetaHeader(sizeLow.data(), 273));
    EXPECT_EQ(header[HobetaField::Checksum], makeHeader('C', 0, 10, 1)[HobetaField::Checksum])
        << "recognition must not touch the header it was given";
}

TEST(HobetaPlan, SizeTable) {
    using V = HobetaVerdict;
    // The expected file size is 17 + 256 * sectors, so 27 sectors give 6929. A shorter file is
    // still accepted while it holds the header and the declared data: for length 6900, 6917 bytes
    // pass and 6916 do not. Type B counts start + 4 as its data, so start 1000 takes 1004 bytes,
    // whereas lower-case b goes by the length field.
    const struct {
        std::uint8_t type;
        std::uint16_t start, length;
        std::uint8_t sectors;
        // Kept at 64 bits for the last row: 1 << 33 cut to 32 bits would be 0 and look like a
        // corrupted file.
        std::uint64_t fileSize;
        V verdict;
        std::uint32_t taken;
    } rows[] = {
        {'C', 0, 6912, 27, 6929, V::Exact, 6912},
        {'C', 0, 6912, 27, 7000, V::ExtraJunk, 6912},
        {'C', 0, 6900, 27, 6920, V::NotEnoughJunk, 6900},
        {'C', 0, 6900, 27, 6917, V::NotEnoughJunk, 6900},
        {'C', 0, 6900, 27, 6916, V::Corrupted, 0},
        {'B', 1000, 900, 4, 1041, V::Exact, 1004},
        {'b', 1000, 900, 4, 1041, V::Exact, 900},
        // The sector count disagrees with the length: the whole sector area is taken.
        {'C', 0, 100, 2, 529, V::Exact, 512},
        {'C', 0, 100, 2, 600, V::ExtraJunk, 512},
        {'C', 0, 100, 2, 400, V::Corrupted, 0},
        // No sectors: always more than the 17 bytes expected, and nothing to take.
        {'C', 0, 6912, 0, 18, V::ExtraJunk, 0},
        {'C', 0, 6912, 0, 100000, V::ExtraJunk, 0},
        // BASIC data length past 65280 never agrees with a sector count.
        {'B', 65535, 0, 255, 65297, V::Exact, 65280},
        {'C', 0, 65280, 255, 65297, V::Exact, 65280},
        {'C', 0, 0, 1, 273, V::Exact, 256},
        {'C', 0, 65280, 255, 1ull << 33, V::ExtraJunk, 65280},
    };
    for (const auto& row : rows) {
        const HobetaHeader header = makeHeader(row.type, row.start, row.length, row.sectors);
        const HobetaPlan plan = planHobetaIntake(header.data(), row.fileSize);
        // EXPECT lets the remaining rows run after a mismatch, and the streamed values tell which
        // row failed.
        EXPECT_EQ(plan.verdict, row.verdict)
            << row.type << " " << row.length << " " << row.fileSize;
        EXPECT_EQ(plan.bytesTaken, row.taken)
            << row.type << " " << row.length << " " << row.fileSize;
    }
}

} // namespace
} // namespace vorlak

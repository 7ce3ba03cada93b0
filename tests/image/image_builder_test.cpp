// Disk images laid out byte by byte: catalogue, file positions, system sector, .scl checksum.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "format/byte_order.h"
#include "image/image_builder.h"

namespace vorlak {
namespace {

// name8 needs at least 8 characters, padding included, as exactly 8 are copied. sectors is set
// apart from length, so a file of length 300 can still claim 18 sectors.
HobetaFields file(const char* name8, std::uint8_t type, std::uint16_t start, std::uint16_t length,
                  std::uint8_t sectors) {
    HobetaFields f;
    std::memcpy(f.name.data(), name8, 8);
    f.type = type;
    f.start = start;
    f.length = length;
    f.sectors = sectors;
    return f;
}

const std::array<std::uint8_t, 8> Label = {'G', 'A', 'M', 'E', 'S', ' ', ' ', ' '};

TEST(ImageBuilder, TrdLaysFilesFromTrackOneOnAndFillsTheSystemSector) {
    auto image = std::make_unique<DiskImage>();
    beginDiskImage(*image, ImageFormat::Trd, 3, Label);
    // 18 sectors fill the 16 of track 1 and two more, so the next file starts on track 2, sector
    // 2.
    auto a = addDiskFile(*image, file("ONE     ", 'C', 32768, 300, 18));
    std::fill(a.begin(), a.end(), 0x11);
    auto empty = addDiskFile(*image, file("ZERO    ", 'C', 0, 0, 0));
    EXPECT_TRUE(empty.empty());
    auto b = addDiskFile(*image, file("TWO     ", 'B', 100, 96, 1));
    std::fill(b.begin(), b.end(), 0x22);
    const auto bytes = finishDiskImage(*image);
    ASSERT_EQ(bytes.size(), 655360u);
    const std::uint8_t* d = bytes.data();

    // Name and type, then start 0x8000 and length 0x012C low byte first, the sector count, first
    // sector and first track.
    const std::uint8_t one[16] = {'O', 'N',  'E',  ' ',  ' ',  ' ', ' ', ' ',
                                  'C', 0x00, 0x80, 0x2C, 0x01, 18,  0,   1};
    EXPECT_EQ(std::memcmp(d, one, 16), 0);
    EXPECT_EQ(d[16 + 14], 2); // the empty file stands where the next one starts: track 2, sector 2
    EXPECT_EQ(d[16 + 15], 2);
    EXPECT_EQ(d[32 + 13], 1);
    EXPECT_EQ(d[32 + 14], 2);
    EXPECT_EQ(d[32 + 15], 2);
    EXPECT_EQ(d[48], 0); // the catalogue ends

    EXPECT_EQ(d[4096], 0x11);
    EXPECT_EQ(d[4096 + 18 * 256 - 1], 0x11);
    // Sector s of track t lies at t * 4096 + s * 256. The sector behind TWO stays zero.
    EXPECT_EQ(d[2 * 4096 + 2 * 256], 0x22);
    EXPECT_EQ(d[2 * 4096 + 3 * 256], 0x00);

    // Sector 8 of track 0, right behind room for 128 catalogue entries of 16 bytes.
    const std::uint8_t* system = d + 0x800;
    EXPECT_EQ(system[0], 0);
    EXPECT_EQ(system[0xE1], 3); // first free: sector 3 of track 2
    EXPECT_EQ(system[0xE2], 2);
    EXPECT_EQ(system[0xE3], 0x16);
    // The empty file counts too.
    EXPECT_EQ(system[0xE4], 3);
    // Tracks 1 to 159 hold 159 * 16 = 2544 sectors, and the files take 18 + 0 + 1 of them.
    EXPECT_EQ(readLe16(system + 0xE5), 2544 - 19);
    EXPECT_EQ(system[0xE7], 0x10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(system + 0xEA), 9), "         ");
    EXPECT_EQ(system[0xF4], 0);
    EXPECT_EQ(std::memcmp(system + 0xF5, Label.data(), 8), 0);
}

TEST(ImageBuilder, SclHoldsHeadersThenSectorsThenTheirSum) {
    auto image = std::make_unique<DiskImage>();
    beginDiskImage(*image, ImageFormat::Scl, 2, Label);
    auto a = addDiskFile(*image, file("ONE     ", 'C', 32768, 300, 2));
    // Only 300 of the 512 bytes are written here, so the zeros checked below must come from the
    // builder.
    std::fill(a.begin(), a.begin() + 300, 0x11);
    auto b = addDiskFile(*image, file("TWO     ", 'B', 100, 96, 1));
    std::fill(b.begin(), b.end(), 0x22);
    const auto bytes = finishDiskImage(*image);
    // Signature and file count make 9 bytes, each header is a catalogue entry without its sector
    // and track, and the sum takes 4: 809 in all.
    ASSERT_EQ(bytes.size(), 9u + 2 * 14 + 3 * 256 + 4);
    const std::uint8_t* d = bytes.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 9), "SINCLAIR\x02");
    const std::uint8_t one[14] = {'O', 'N', 'E',  ' ',  ' ',  ' ',  ' ',
                                  ' ', 'C', 0x00, 0x80, 0x2C, 0x01, 2};
    EXPECT_EQ(std::memcmp(d + 9, one, 14), 0);
    EXPECT_EQ(d[9 + 14], 'T');
    // Sector data starts at 9 + 2 * 14 = 37, and TWO follows the two whole sectors of ONE at 37 +
    // 512.
    EXPECT_EQ(d[37], 0x11);
    EXPECT_EQ(d[37 + 299], 0x11);
    EXPECT_EQ(d[37 + 300], 0x00); // the rest of the sector is zero
    EXPECT_EQ(d[37 + 512], 0x22);
    const std::size_t end = bytes.size() - 4;
    EXPECT_EQ(readLe32(d + end), std::accumulate(d, d + end, std::uint32_t{0}));

    // "SINCLAIR" alone sums to 597.
    EXPECT_EQ(std::accumulate(d, d + 8, 0u), 597u);
}

TEST(ImageBuilder, FitLimits) {
    // Each failing call is one over a single limit with the other value inside its own, so the
    // result shows which limit was hit.
    EXPECT_EQ(checkDiskFit(128, 2544), DiskFit::Fits);
    EXPECT_EQ(checkDiskFit(129, 1), DiskFit::TooManyFiles);
    EXPECT_EQ(checkDiskFit(1, 2545), DiskFit::TooManySectors);
}

TEST(ImageBuilder, AFullDiskEndsOnTheLastTrack) {
    auto image = std::make_unique<DiskImage>();
    beginDiskImage(*image, ImageFormat::Trd, 10, Label);
    // Ten files of 255 sectors would be 2550: take 9 of 255 and one of 249.
    for (int i = 0; i < 9; ++i) (void)addDiskFile(*image, file("BIG     ", 'C', 0, 65280, 255));
    (void)addDiskFile(*image, file("LAST    ", 'C', 0, 63744, 249));
    const auto bytes = finishDiskImage(*image);
    const std::uint8_t* system = bytes.data() + 0x800;
    EXPECT_EQ(readLe16(system + 0xE5), 0);
    // With no sector free, the first free position is sector 0 of track 160, one past the last
    // track.
    EXPECT_EQ(system[0xE1], 0);
    EXPECT_EQ(system[0xE2], 160);
    // 9 * 255 = 2295 sectors lie before the last file; divided by 16 they give 143, plus 1 because
    // files start on track 1.
    EXPECT_EQ(bytes[9 * 16 + 15], 1 + 9 * 255 / 16); // the last file starts on track 144
}

} // namespace
} // namespace vorlak

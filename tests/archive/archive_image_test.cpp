/*
 * Checks how the archive image fills, refuses and rewinds. An append either copies the whole block
 * and moves appendPosition on, or changes neither; a rewind moves the position back and leaves the
 * bytes alone.
 */
#include "archive/archive_image.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vorlak {
namespace {

TEST(ArchiveImage, AppendFillsExactlyToCapacity) {
    auto image = std::make_unique<ArchiveImage>();
    std::vector<std::uint8_t> block(VolumeCapacity, 0xAB);
    for (std::uint32_t i = 0; i < MaxVolumes; ++i)
        ASSERT_EQ(image->append(block.data(), block.size()), AppendResult::Appended);
    // MaxVolumes blocks of VolumeCapacity bytes must come to ArchiveCapacity exactly, so the next
    // single byte is already too much.
    EXPECT_EQ(image->appendPosition, ArchiveCapacity);
    EXPECT_EQ(image->append(block.data(), 0), AppendResult::Appended); // nothing always fits
    std::uint8_t one = 0xCD;
    EXPECT_EQ(image->append(&one, 1), AppendResult::Full);
    EXPECT_EQ(image->appendPosition, ArchiveCapacity);
    // The refused 0xCD must not have replaced the last byte.
    EXPECT_EQ(image->bytes.back(), 0xAB);
}

TEST(ArchiveImage, FailedAppendCopiesNothing) {
    auto image = std::make_unique<ArchiveImage>();
    // Leaves 10 free bytes against a header of 22. The different fill values matter: a partial
    // copy would show as a 2 in the zero tail.
    std::vector<std::uint8_t> big(ArchiveCapacity - 10, 1);
    ASSERT_EQ(image->append(big.data(), big.size()), AppendResult::Appended);
    std::vector<std::uint8_t> header(22, 2);
    // The header does not fit in the last 10 bytes: nothing moves, the tail stays zero.
    EXPECT_EQ(image->append(header.data(), header.size()), AppendResult::Full);
    EXPECT_EQ(image->appendPosition, ArchiveCapacity - 10);
    for (std::size_t i = ArchiveCapacity - 10; i < ArchiveCapacity; ++i)
        EXPECT_EQ(image->bytes[i], 0);
}

TEST(ArchiveImage, RewindKeepsDiscardedBytesUntilOverwritten) {
    auto image = std::make_unique<ArchiveImage>();
    const std::uint8_t first[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(image->append(first, sizeof first), AppendResult::Appended);
    image->rewind(2);
    EXPECT_EQ(image->appendPosition, 2u);
    EXPECT_EQ(image->bytes[4], 5); // not cleared: the writer's filler comes from here
    const std::uint8_t second[] = {9};
    ASSERT_EQ(image->append(second, 1), AppendResult::Appended);
    // The bytes are now 1 2 9 4 5 with the position at 3: the append replaced only the byte at the
    // point of the rewind.
    EXPECT_EQ(image->bytes[2], 9);
    EXPECT_EQ(image->bytes[3], 4);
    image->rewind(10); // beyond the append position: ignored
    EXPECT_EQ(image->appendPosition, 3u);
}

} // namespace
} // namespace vorlak

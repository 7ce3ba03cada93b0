/*
 * Checks which entries of a disk catalogue form archives and which volumes belong to each. The
 * tests describe a disk as a list of files, `catalogueOf` builds a .trd image from it and reads it
 * back, and the archive functions then work on that catalogue. Their results are catalogue
 * indexes, so the position of each file in a list is its expected number. A marked entry with its
 * own name opens a series, and marked entries named `********` continue it.
 */
#include "image/image_archives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_bytes.h"

namespace vorlak {
namespace {

using test::DiskFile;

DiskFile volume(const std::string& name, bool deleted = false) {
    // The mark: type 'V', start "RK".
    return {name, 'V', 'R' | ('K' << 8), 256, std::string(256, 'v'), 0, deleted};
}

// Pads with spaces to the catalogue's fixed name width. The copy has no bound of its own, so
// `name` must fit.
std::array<std::uint8_t, HobetaNameSize> name8(const std::string& name) {
    std::array<std::uint8_t, HobetaNameSize> bytes;
    bytes.fill(' ');
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

// The image bytes go away on return, so callers may use the entry fields but not fetch file data
// through the offsets. EXPECT is used because ASSERT needs a function returning void.
ImageCatalogue catalogueOf(const std::vector<DiskFile>& files) {
    const std::string image = test::trdImage(files);
    ImageCatalogue catalogue;
    EXPECT_EQ(readImage({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()},
                        ImageFormat::Trd, catalogue)
                  .status,
              ImageStatus::Valid);
    return catalogue;
}

std::vector<int> indexes(const ImageVolumes& volumes) {
    return {volumes.entries.begin(), volumes.entries.begin() + volumes.count};
}

TEST(ImageArchives, ArchivesAndTheirVolumesInCatalogueOrder) {
    const ImageCatalogue catalogue = catalogueOf({
        {"ELITE", 'C', 0, 10, "elite"},       // 0
        volume("GAMES", true),                // 1: an old volume 0, deleted
        volume("********", true),             // 2: and its follower
        volume("GAMES"),                      // 3
        volume("********"),                   // 4
        volume("********", true),             // 5: passed over
        volume("********"),                   // 6
        volume("DEMOS"),                      // 7: a one-file archive
        {"GAMESX", 'V', 0, 10, "not marked"}, // 8: type V without the mark
        volume("TOOLS"),                      // 9
        volume("********"),                   // 10
        {"README", 'T', 0, 10, "text"},       // 11: ends nothing but is no follower
        volume("********"),                   // 12: not attached to anything
    });
    // Deleted entry 1 and unmarked entry 8 are left out, and followers are not archives of their
    // own.
    const ImageArchiveList list = imageArchives(catalogue);
    EXPECT_EQ(std::vector<int>(list.entries.begin(), list.entries.begin() + list.count),
              (std::vector<int>{3, 7, 9}));

    // GAMES passes over deleted 5 to reach 6, then ends at DEMOS.
    EXPECT_EQ(indexes(imageArchiveVolumes(catalogue, name8("GAMES"))), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(indexes(imageArchiveVolumes(catalogue, name8("DEMOS"))), (std::vector<int>{7}));
    EXPECT_EQ(indexes(imageArchiveVolumes(catalogue, name8("TOOLS"))), (std::vector<int>{9, 10}));
    EXPECT_EQ(imageArchiveVolumes(catalogue, name8("GAMESX")).count, 0u);
    // Names match by case.
    EXPECT_EQ(imageArchiveVolumes(catalogue, name8("games")).count, 0u);
    // The first live entry is ELITE, so follower 12 does not count as continued from another disk.
    EXPECT_EQ(imageContinuationVolumes(catalogue).count, 0u);
}

TEST(ImageArchives, ASeriesStopsAtTenVolumesAndMayContinueOnTheNextDisk) {
    std::vector<DiskFile> files = {volume("BIG")};
    for (int i = 0; i < 10; ++i) files.push_back(volume("********"));
    const ImageCatalogue catalogue = catalogueOf(files);
    // Eleven marked entries stand in a row, but a series takes ten.
    EXPECT_EQ(imageArchiveVolumes(catalogue, name8("BIG")).count, 10u);

    const ImageCatalogue next = catalogueOf({volume("********", true),
                                             volume("********"),
                                             volume("********"),
                                             {"ELITE", 'C', 0, 10, "elite"},
                                             volume("********")});
    // Deleted 0 is passed over, and ELITE at 3 ends the run before 4.
    EXPECT_EQ(indexes(imageContinuationVolumes(next)), (std::vector<int>{1, 2}));
    EXPECT_EQ(imageArchives(next).count, 0u);
}

} // namespace
} // namespace vorlak

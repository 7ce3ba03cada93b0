// Image files read whole: what each failure says, with the errno of the call that failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "store/image_file.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"

namespace vorlak::test {
namespace {

TEST(ImageFile, LoadsAndParsesAnImage) {
    TempDir dir;
    const std::string bytes = sclImage({{.name = "GAME", .data = "abc"}});
    dir.write("x.scl", bytes);
    auto image = std::make_unique<LoadedImage>();
    const ImageLoad load = loadImageFile(dir.at("x.scl").c_str(), ImageFormat::Scl, *image);
    EXPECT_EQ(load.read, WholeRead::Read);
    EXPECT_EQ(load.error, 0);
    EXPECT_EQ(load.check.status, ImageStatus::Valid);
    EXPECT_EQ(image->disk.size, bytes.size());
    ASSERT_EQ(image->catalogue.count, 1u);
    EXPECT_EQ(image->catalogue.entries[0].name[0], 'G');
}

TEST(ImageFile, SaysWhyAnImageIsNotRead) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.at("folder.trd").c_str(), 0755), 0);
    dir.write("big.trd", std::string(ImageMaxSize + 1, '\0'));
    std::string badSum = sclImage({{.name = "GAME", .data = "abc"}});
    badSum.back() = static_cast<char>(badSum.back() ^ 1);
    dir.write("bad.scl", badSum);
    auto image = std::make_unique<LoadedImage>();

    const ImageLoad missing = loadImageFile(dir.at("none.trd").c_str(), ImageFormat::Trd, *image);
    EXPECT_EQ(missing.read, WholeRead::CantOpen);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(image->disk.size, 0u);

    // A directory is refused without a failing call: no errno to tell.
    const ImageLoad folder = loadImageFile(dir.at("folder.trd").c_str(), ImageFormat::Trd, *image);
    EXPECT_EQ(folder.read, WholeRead::CantOpen);
    EXPECT_EQ(folder.error, 0);

    const ImageLoad big = loadImageFile(dir.at("big.trd").c_str(), ImageFormat::Trd, *image);
    EXPECT_EQ(big.read, WholeRead::TooLong);
    EXPECT_EQ(big.check.status, ImageStatus::TooLong);
    EXPECT_EQ(big.check.expected, ImageMaxSize);
    EXPECT_EQ(big.check.found, ImageMaxSize + 1);

    // A bad sum leaves the catalogue whole; the caller decides what that means.
    const ImageLoad bad = loadImageFile(dir.at("bad.scl").c_str(), ImageFormat::Scl, *image);
    EXPECT_EQ(bad.read, WholeRead::Read);
    EXPECT_EQ(bad.check.status, ImageStatus::BadChecksum);
    EXPECT_EQ(image->catalogue.count, 1u);
}

} // namespace
} // namespace vorlak::test

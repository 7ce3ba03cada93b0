// The place of an archive in a disk image, as vorlak and unvorlak read the typed name.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "store/image_place.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"

namespace vorlak::test {
namespace {

// The name is a fixed-width field with no terminator, so the string takes its length from size()
// and keeps the padding spaces: "games" comes back as "games   ".
std::string nameOf(const InternalName& name) {
    return {reinterpret_cast<const char*>(name.data()), name.size()};
}

TEST(ImagePlace, SplitTakesTheImageWithoutItsSlashes) {
    struct Case {
        const char* typed;
        bool splits;
        const char* image;
        const char* inner;
        ImageFormat format;
    };
    // In the rows that do not split, the image, inner and format values only fill the struct; the
    // loop moves on before comparing them.
    const Case cases[] = {
        {"d/x.trd/GAMES", true, "d/x.trd", "GAMES", ImageFormat::Trd},
        {"d/x.SCL//GAMES", true, "d/x.SCL", "GAMES", ImageFormat::Scl},
        {"x.trd///G", true, "x.trd", "G", ImageFormat::Trd},
        {"/x.trd/G", true, "/x.trd", "G", ImageFormat::Trd},
        {"x.trd/", false, "", "", ImageFormat::Trd},    // no archive name after it
        {"x.trd", false, "", "", ImageFormat::Trd},     // no directory part
        {"/G", false, "", "", ImageFormat::Trd},        // only "/"
        {"//G", false, "", "", ImageFormat::Trd},       // nothing left of the image
        {"d/x.tap/G", false, "", "", ImageFormat::Trd}, // no image extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ImagePlace place;
        const char* inner = nullptr;
        // A mismatch has to end the test here: after a failed split inner may still be null, and
        // the comparisons below would have nothing to read.
        ASSERT_EQ(splitImagePlace(c.typed, place, inner), c.splits);
        if (!c.splits) continue;
        EXPECT_STREQ(place.image.data(), c.image);
        EXPECT_STREQ(inner, c.inner);
        EXPECT_EQ(place.format, c.format);
    }
    // Nine characters less the two trailing slashes leave 7.
    EXPECT_EQ(imagePathLength("d/x.trd//"), 7u);
    EXPECT_EQ(imagePathLength(""), 0u);
    // An image path longer than any path is no place.
    const std::string longName = std::string(5000, 'a') + ".trd/G";
    ImagePlace place;
    const char* inner = nullptr;
    // The image part alone is 5004 characters, above Linux's PATH_MAX of 4096.
    EXPECT_FALSE(splitImagePlace(longName.c_str(), place, inner));
}

TEST(ImagePlace, VorlakTakesARegularOrMissingImage) {
    TempDir dir;
    dir.write("x.trd", trdImage({}));
    // A directory with an image's extension: its name passes, so only a look at the file system
    // can refuse it.
    ASSERT_EQ(mkdir(dir.at("folder.trd").c_str(), 0755), 0);
    struct Case {
        std::string typed;
        bool found;
    };
    const Case cases[] = {
        {dir.at("x.trd") + "/GAMES", true},       {dir.at("x.trd") + "//GAMES", true},
        {dir.at("new.scl") + "/GAMES", true}, // made by the update
        {dir.at("folder.trd") + "/GAMES", false}, {dir.at("x.trd") + "/.", false},
        {dir.at("x.trd") + "/..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh place for each case, so that named cannot be left over from the one before.
        ImagePlace place;
        EXPECT_EQ(findImagePlace(c.typed.c_str(), place), c.found);
        EXPECT_EQ(place.named, c.found);
    }
}

TEST(ImagePlace, UnvorlakTakesAnImageAloneOrAnArchiveInIt) {
    TempDir dir;
    dir.write("x.trd", trdImage({}));
    // One place serves both calls: named is false after the image alone and has to turn true for
    // the archive in it.
    ImagePlace place;
    ASSERT_TRUE(findImageArchive(dir.at("x.trd").c_str(), place));
    EXPECT_STREQ(place.image.data(), dir.at("x.trd").c_str());
    EXPECT_FALSE(place.named);

    ASSERT_TRUE(findImageArchive((dir.at("x.trd") + "//games.$V").c_str(), place));
    EXPECT_STREQ(place.image.data(), dir.at("x.trd").c_str());
    EXPECT_TRUE(place.named);
    // The suffix .$V is dropped, the letters keep their case, and five of them are padded with
    // three spaces to eight.
    EXPECT_EQ(nameOf(place.name), "games   ");

    // Reading needs the image to be there.
    EXPECT_FALSE(findImageArchive(dir.at("lost.trd").c_str(), place));
    EXPECT_FALSE(findImageArchive((dir.at("lost.trd") + "/GAMES").c_str(), place));
    // No such file was written, so the answer comes from the name alone, with the extension
    // matched in either case.
    EXPECT_TRUE(isImageName(dir.at("lost.TRD").c_str()));
    // The extension has to stand at the very end of the name.
    EXPECT_FALSE(isImageName(dir.at("x.trd.bak").c_str()));
}

} // namespace
} // namespace vorlak::test

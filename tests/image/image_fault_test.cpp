// Writing an image back when the disk fails (a write that runs out of room, a flush or the
// rename that fails) or when another program changed the image meanwhile. The image stays as
// it is and nothing is left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "archive/archive_name.h"
#include "platform/system_calls.h"
#include "store/archive_in_image.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/fault_seams.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

class ImageFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { installFaultCalls(); }
    void TearDown() override { resetSystemCalls(); }
};

// Large: on the heap, one per case.
struct ImageRun {
    ArchiveState archive;
    ImageArchive disk;
    std::array<std::uint8_t, LoaderBufferSize> readBuffer{};
};

// The image name (d.trd or d.scl) in dir, holding OTHER and the archive GAMES when withImage.
std::string imageIn(const TempDir& dir, bool trd, bool withImage) {
    const std::string content = entriesOfSize(3000, 31);
    const std::string volume = volumeFile("GAMES", content);
    const DiskFile other{.name = "OTHER", .data = "x"};
    const DiskFile games{.name = "GAMES",
                         .type = 'V',
                         .start = 'R' | 'K' << 8,
                         .length = static_cast<unsigned>(content.size()),
                         .data = volume.substr(17)};
    const std::string name = trd ? "d.trd" : "d.scl";
    if (withImage) dir.write(name, trd ? trdImage({other, games}) : sclImage({other, games}));
    return name;
}

// A run that opened name/GAMES in dir and added an entry, ready to write.
std::unique_ptr<ImageRun> openedRun(const TempDir& dir, const std::string& name) {
    auto run = std::make_unique<ImageRun>();
    const std::string typed = dir.at(name) + "/GAMES";
    EXPECT_TRUE(setArchiveName(run->archive, typed.c_str()));
    EXPECT_TRUE(findImagePlace(typed.c_str(), run->disk.place));
    const ImageOpenResult opened = openArchiveInImage(run->disk, run->archive, run->readBuffer);
    EXPECT_EQ(opened.outcome, ImageOpenOutcome::Opened);
    EXPECT_NE(opened.archive.outcome, OpenOutcome::Failed);
    const std::string added = entriesOfSize(2000, 32);
    EXPECT_EQ(run->archive.image.append(reinterpret_cast<const std::uint8_t*>(added.data()),
                                        added.size()),
              AppendResult::Appended);
    return run;
}

TEST_F(ImageFaultTest, AFailedWriteLeavesTheImageAsItWas) {
    struct Case {
        const char* what;
        std::int64_t writeBudget;
        bool failSync;
        int failingRename;
        ImageWriteOutcome outcome;
    };
    const Case cases[] = {
        {"write short", 4096, false, -1, ImageWriteOutcome::WriteError},
        {"flush", -1, true, -1, ImageWriteOutcome::WriteError},
        {"rename", -1, false, 0, ImageWriteOutcome::CantCreate},
    };
    for (const bool trd : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (trd ? " .trd" : " .scl"));
            TempDir dir;
            const std::string name = imageIn(dir, trd, true);
            const FileMap before = dir.files();
            const auto run = openedRun(dir, name);
            ASSERT_EQ(run->archive.image.appendPosition, 3000u + 2000u);

            faultPlan() = {};
            faultPlan().writeBudget = c.writeBudget;
            faultPlan().failSync = c.failSync;
            faultPlan().failingRename = c.failingRename;
            EXPECT_EQ(writeArchiveToImage(run->disk, run->archive).outcome, c.outcome);
            faultPlan() = {};
            expectFiles(dir, before);
        }
    }
}

// Another program writes, removes or makes the image while the archive is being made: what
// it did stays.
TEST_F(ImageFaultTest, AnImageChangedMeanwhileIsLeftAsItIsNow) {
    struct Case {
        const char* what;
        bool before;
        void (*change)(const TempDir& dir, const std::string& name);
    };
    const Case cases[] = {
        {"rewritten", true,
         [](const TempDir& dir, const std::string& name) {
             std::string bytes = dir.read(name);
             bytes[bytes.size() - 5] ^= 1;
             dir.write(name, bytes);
         }},
        {"removed", true,
         [](const TempDir& dir, const std::string& name) {
             ASSERT_EQ(std::remove(dir.at(name).c_str()), 0);
         }},
        {"made", false, [](const TempDir& dir, const std::string& name) { dir.write(name, "?"); }},
    };
    for (const bool trd : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (trd ? " .trd" : " .scl"));
            TempDir dir;
            const std::string name = imageIn(dir, trd, c.before);
            const auto run = openedRun(dir, name);
            c.change(dir, name);
            const FileMap now = dir.files();
            EXPECT_EQ(writeArchiveToImage(run->disk, run->archive).outcome,
                      ImageWriteOutcome::Changed);
            expectFiles(dir, now);
        }
    }
}

// A failure to read the image again, or to examine its name at all, is told as what it is, with
// the system's reason, never as a change made by another program or as a folder of that name.
TEST_F(ImageFaultTest, ALookAtTheImageThatFailsIsNoChange) {
    for (const bool trd : {true, false}) {
        SCOPED_TRACE(trd ? ".trd" : ".scl");
        TempDir dir;
        const std::string name = imageIn(dir, trd, true);
        const FileMap before = dir.files();
        const auto run = openedRun(dir, name);
        systemCalls().read = [](int, void*, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        const ImageWriteResult written = writeArchiveToImage(run->disk, run->archive);
        EXPECT_EQ(written.outcome, ImageWriteOutcome::CantReread);
        EXPECT_EQ(written.error, EIO);
        expectFiles(dir, before);

        systemCalls().stat = [](const char*, struct stat*) {
            errno = EIO;
            return -1;
        };
        ImagePlace place;
        EXPECT_FALSE(findImagePlace((dir.at(name) + "/GAMES").c_str(), place));
        EXPECT_EQ(place.error, EIO);
        resetSystemCalls();
        installFaultCalls();
    }
}

} // namespace
} // namespace vorlak::test

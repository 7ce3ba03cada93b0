// Writing an image back when the disk fails: a write that runs out of room, a flush or the
// rename that fails. The image stays as it was and nothing is left beside it.
#include <gtest/gtest.h>

#include <memory>

#include "../archive/fault_seams.h"
#include "archive/archive_name.h"
#include "cli/image_archive.h"
#include "platform/system_calls.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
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
    ImagePlace place;
    std::array<std::uint8_t, 65536> readBuffer{};
};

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
            const std::string content = entriesOfSize(3000, 31);
            const std::string volume = volumeFile("GAMES", content);
            const DiskFile other{.name = "OTHER", .data = "x"};
            const DiskFile games{.name = "GAMES",
                                 .type = 'V',
                                 .start = 'R' | 'K' << 8,
                                 .length = static_cast<unsigned>(content.size()),
                                 .data = volume.substr(17)};
            const std::string name = trd ? "d.trd" : "d.scl";
            dir.write(name, trd ? trdImage({other, games}) : sclImage({other, games}));
            const FileMap before = dir.files();

            const auto state = std::make_unique<ImageRun>();
            ImageRun& run = *state;
            const std::string typed = dir.at(name) + "/GAMES";
            ASSERT_TRUE(setArchiveName(run.archive, typed.c_str()));
            ASSERT_TRUE(findImagePlace(typed.c_str(), run.place));
            const ImageOpenResult opened =
                openArchiveInImage(run.place, run.archive, run.readBuffer);
            ASSERT_EQ(opened.outcome, ImageOpenOutcome::Opened);
            ASSERT_EQ(opened.archive.outcome, OpenOutcome::Loaded);
            ASSERT_EQ(run.archive.image.appendPosition, content.size());
            const std::string added = entriesOfSize(2000, 32);
            ASSERT_EQ(run.archive.image.append(reinterpret_cast<const std::uint8_t*>(added.data()),
                                               added.size()),
                      AppendResult::Appended);

            faultPlan() = {};
            faultPlan().writeBudget = c.writeBudget;
            faultPlan().failSync = c.failSync;
            faultPlan().failingRename = c.failingRename;
            EXPECT_EQ(writeArchiveToImage(run.place, run.archive).outcome, c.outcome);
            faultPlan() = {};
            expectFiles(dir, before);
        }
    }
}

} // namespace
} // namespace vorlak::test

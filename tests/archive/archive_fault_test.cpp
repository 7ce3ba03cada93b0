// Faults that real files cannot be made to show on demand: reads that come up short after a
// volume's size was checked, a volume that is there but cannot be opened, a write that fails at
// a later volume, and a rename that fails after others have been done.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archive_messages.h"
#include "archive/volume_writer.h"
#include "archive_calls.h"
#include "platform/file_replace.h"
#include "platform/lock.h"
#include "platform/system_calls.h"
#include "support/fault_seams.h"

namespace vorlak {
namespace {

using test::archiveFiles;
using test::entriesOfSize;
using test::FileMap;
using test::loadArchive;
using test::LoadResult;
using test::TempDir;

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override { test::installFaultCalls(); }
    void TearDown() override { resetSystemCalls(); }
};

const std::string& seriesContent() {
    static const std::string content = entriesOfSize(70000, 21);
    return content;
}

TEST_F(FaultTest, ShortReadAfterTheSizeWasChecked) {
    const std::string single = entriesOfSize(3000, 22);
    struct Case {
        const char* what;
        bool series;
        std::int64_t budget; // bytes the reads deliver before they come up short
        const char* volume;
    };
    const Case cases[] = {
        {"header of the one file", false, 5, "B.$V"},
        {"first entry header", false, 17 + 10, "B.$V"},
        {"entry data", false, 17 + 22 + 30, "B.$V"},
        {"header of volume 1", true, 17 + 65280 + 3, "B.$V1"},
        {"data of volume 1", true, 17 + 65280 + 17 + 5, "B.$V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string& content = c.series ? seriesContent() : single;
        dir.writeAll(archiveFiles("B", "SHORT", content));
        test::faultPlan() = {};
        test::faultPlan().readBudget = c.budget;
        LoadResult loaded = loadArchive(dir.at("B"));
        EXPECT_EQ(loaded.result.outcome, OpenOutcome::Failed);
        EXPECT_EQ(loaded.result.error, ErrorCode::InvalidHobeta);
        EXPECT_EQ(loaded.volume(), dir.at(c.volume));
        // Only whole entries that were read made it into the image.
        const std::string image = loaded.content();
        EXPECT_LE(static_cast<std::int64_t>(image.size()), c.budget);
        EXPECT_TRUE(content.compare(0, image.size(), image) == 0);
    }
}

TEST_F(FaultTest, NextVolumeThatIsThereButCannotBeOpened) {
    struct Case {
        const char* what;
        std::string content;
        ErrorCode code;
    };
    const Case cases[] = {
        // Taking the archive as ended here would let the next write replace B.$V1 unread.
        {"at an entry boundary", entriesOfSize(65280, 23) + entriesOfSize(3000, 24),
         ErrorCode::CantOpenArchive},
        {"inside an entry", seriesContent(), ErrorCode::MissingVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(archiveFiles("B", "LOCKED", c.content));
        test::faultPlan() = {};
        test::faultPlan().unopenable = dir.at("B.$V1");
        LoadResult loaded = loadArchive(dir.at("B"));
        EXPECT_EQ(loaded.result.outcome, OpenOutcome::Failed);
        EXPECT_EQ(loaded.result.error, c.code);
        EXPECT_EQ(loaded.volume(), dir.at("B.$V1"));
    }
}

struct WriteCase {
    const char* what;
    std::size_t oldSize; // a one-file archive below 65280, a series from it on
    std::size_t addedSize;
    std::int64_t writeBudget;
    bool failSync;
    int failingRename;
    std::string out; // the failure's message, with DIR for the directory
};

void runWriteCase(const WriteCase& c, bool withoutLinks = false) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.writeAll(archiveFiles("W", "OLD", entriesOfSize(c.oldSize, 25)));
    LoadResult loaded = loadArchive(dir.at("W"));
    ASSERT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    const FileMap before = dir.files();
    test::faultPlan() = {};
    test::faultPlan().writeBudget = c.writeBudget;
    test::faultPlan().failSync = c.failSync;
    test::faultPlan().failingRename = c.failingRename;
    test::faultPlan().failLinks = withoutLinks;
    const WriteResult written = test::writeWith(*loaded.archive, entriesOfSize(c.addedSize, 26));
    EXPECT_NE(written.outcome, WriteOutcome::Written);
    std::string out = c.out;
    out.replace(out.find("DIR"), 3, dir.path());
    MessageBuffer text;
    EXPECT_EQ(writeFailureMessage(written, text), out);
    expectFiles(dir, before);
}

TEST_F(FaultTest, WriteThatFailsAtALaterVolume) {
    constexpr std::int64_t Full = 17 + 65280;
    const WriteCase cases[] = {
        {"header of volume 1", 70000, 70000, Full + 5, false, -1,
         "\nFatal Error writing DIR/W.$V1 (disk is fool?)\n"},
        {"data of volume 2", 70000, 70000, 2 * Full + 100, false, -1,
         "\nFatal Error writing DIR/W.$V2 (disk is fool?)\n"},
        {"volume 1 of a grown one-file archive", 30000, 40000, Full + 17 + 1000, false, -1,
         "\nFatal Error writing DIR/W.$V1 (disk is fool?)\n"},
    };
    for (const WriteCase& c : cases) runWriteCase(c);
}

TEST_F(FaultTest, FlushThatFails) {
    const WriteCase cases[] = {
        {"the one file", 1000, 1000, -1, true, -1,
         "\nFatal Error writing DIR/W.$V (disk is fool?)\n"},
        {"a series", 70000, 70000, -1, true, -1,
         "\nFatal Error writing DIR/W.$V0 (disk is fool?)\n"},
    };
    for (const WriteCase& c : cases) runWriteCase(c);
}

std::vector<WriteCase> renameFailures() {
    return {
        {"the one file", 1000, 1000, -1, false, 0, "\nFatal Error: Can't create/update DIR/W.$V\n"},
        // The volumes are renamed last first: rename 0 is the last volume's.
        {"volume 0 of three", 70000, 70000, -1, false, 2,
         "\nFatal Error: Can't create/update DIR/W.$V0\n"},
        {"volume 1 of three", 70000, 70000, -1, false, 1,
         "\nFatal Error: Can't create/update DIR/W.$V1\n"},
        {"volume 2, new", 70000, 70000, -1, false, 0,
         "\nFatal Error: Can't create/update DIR/W.$V2\n"},
        {"volume 1 of a grown one-file archive", 30000, 40000, -1, false, 0,
         "\nFatal Error: Can't create/update DIR/W.$V1\n"},
        {"volume 0 of a grown one-file archive", 30000, 40000, -1, false, 1,
         "\nFatal Error: Can't create/update DIR/W.$V0\n"},
    };
}

TEST_F(FaultTest, RenameThatFailsPutsBackWhatWasRenamedBefore) {
    for (const WriteCase& c : renameFailures()) runWriteCase(c);
}

// Where no second link can be made, the old files are kept as copies, and put back as well.
TEST_F(FaultTest, RenameThatFailsWithoutHardLinksPutsBackWhatWasRenamedBefore) {
    for (const WriteCase& c : renameFailures()) runWriteCase(c, true);
}

TEST_F(FaultTest, UpdatesWithoutHardLinks) {
    for (const std::size_t oldSize : {1000u, 30000u, 70000u, 140000u}) {
        SCOPED_TRACE(oldSize);
        TempDir dir;
        const std::string old = entriesOfSize(oldSize, 27);
        dir.writeAll(archiveFiles("W", "OLD", old));
        LoadResult loaded = loadArchive(dir.at("W"));
        ASSERT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
        test::faultPlan().failLinks = true;
        const std::string added = entriesOfSize(40000, 28);
        EXPECT_EQ(test::writeWith(*loaded.archive, added).outcome, WriteOutcome::Written);
        expectFiles(dir, archiveFiles("W", "OLD", old + added));
    }
}

// Another run cleans up stale temporaries in the directory (its own archive is there; this one's
// files are reached through links) while this update is between two renames, or in the very
// instant after the second link of an old volume is made. The old volume kept for the way back
// is in use from its first instant, so it stays, and a rename that fails still gives back the
// old archive, with hard links and with copies.
TEST_F(FaultTest, KeptFilesInUseSurviveACleanUpOfStaleTemporaries) {
    for (const bool copies : {false, true}) {
        for (const bool atLink : {false, true}) {
            if (copies && atLink) continue; // no link is made
            SCOPED_TRACE(copies   ? "copies"
                         : atLink ? "hard links, cleaned at the link"
                                  : "hard links");
            TempDir dir;
            dir.writeAll(archiveFiles("W", "OLD", seriesContent()));
            LoadResult loaded = loadArchive(dir.at("W"));
            ASSERT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
            test::FaultPlan& plan = test::faultPlan();
            plan = {};
            plan.failLinks = copies;
            plan.failingRename = 1; // volume 0's, after the new volume 1 is in place
            const std::string volume0 = dir.at("W.$V0");
            const auto cleanUp = [&] {
                DirectoryLock lock;
                ASSERT_TRUE(lockDirectoryOf(lock, volume0.c_str(), LockMode::Exclusive));
                removeStaleTemporaries(lock);
                unlockDirectory(lock);
            };
            plan.beforeRename = [&](const char*, const char* to) {
                if (!atLink && volume0 == to && plan.renamesSeen == 1) cleanUp();
            };
            plan.afterLink = [&](const char*, const char*) {
                if (atLink) cleanUp();
            };
            EXPECT_EQ(test::writeWith(*loaded.archive, entriesOfSize(40000, 32)).outcome,
                      WriteOutcome::CantCreate);
            plan = {};
            expectFiles(dir, archiveFiles("W", "OLD", seriesContent()));
        }
    }
}

// In a directory that some writer cannot list (mode 0300), the runs there note each temporary
// they make in the directory's lock file: a run that cannot list the directory still removes
// those that runs which died left, and leaves alone one that is still in use.
TEST_F(FaultTest, TemporariesInADirectoryThatCannotBeListedAreFoundThroughTheLockFile) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.at("a").c_str(), 0300), 0);
    ASSERT_EQ(::chmod(dir.at("a").c_str(), 0300), 0);
    const std::string archive = dir.at("a/arch.$V");
    std::array<char, MaxPathLength + 1> name{};
    File live;
    {
        DirectoryLock lock;
        ASSERT_TRUE(lockDirectoryOf(lock, archive.c_str(), LockMode::Exclusive));
        for (int k = 0; k < 3; ++k) {
            File file;
            ASSERT_TRUE(createFileBeside(file, archive.c_str(), name));
            closeFile(file); // its run dies
        }
        ASSERT_TRUE(createFileBeside(live, archive.c_str(), name));
        unlockDirectory(lock);
    }
    ASSERT_EQ(dir.files().size(), 5u); // the lock file and four temporaries
    // The next run cannot list the directory.
    systemCalls().opendir = [](const char*) -> DIR* {
        errno = EACCES;
        return nullptr;
    };
    DirectoryLock lock;
    ASSERT_TRUE(lockDirectoryOf(lock, archive.c_str(), LockMode::Exclusive));
    removeStaleTemporaries(lock);
    unlockDirectory(lock);
    resetSystemCalls();
    const std::string liveName = name.data();
    EXPECT_EQ(dir.files(),
              (FileMap{{"a/.vorlak-lock", ""}, {liveName.substr(dir.path().size() + 1), ""}}));
    closeFile(live);
    ::chmod(dir.at("a").c_str(), 0755);
}

// Another process removes the one file just before the update that grows it into a series
// does: the removal finds its work done.
TEST_F(FaultTest, OneFileAlreadyGoneWhenItIsRemoved) {
    TempDir dir;
    const std::string old = entriesOfSize(30000, 29);
    dir.writeAll(archiveFiles("W", "OLD", old));
    LoadResult loaded = loadArchive(dir.at("W"));
    ASSERT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    const std::string oneFile = dir.at("W.$V");
    test::faultPlan().beforeUnlink = [&](const char* path) {
        if (oneFile == path) ::unlink(path);
    };
    const std::string added = entriesOfSize(40000, 30);
    EXPECT_EQ(test::writeWith(*loaded.archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, archiveFiles("W", "OLD", old + added));
}

// The removal fails after another process has put its own file at a name the update had just
// installed: the undo gives back the old archive and leaves that file alone.
TEST_F(FaultTest, UndoLeavesAloneWhatAnotherProcessPutInPlace) {
    TempDir dir;
    const std::string old = entriesOfSize(30000, 31);
    dir.writeAll(archiveFiles("W", "OLD", old));
    LoadResult loaded = loadArchive(dir.at("W"));
    ASSERT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    const std::string oneFile = dir.at("W.$V");
    test::faultPlan().failingUnlink = oneFile;
    test::faultPlan().beforeUnlink = [&](const char* path) {
        if (oneFile != path) return;
        dir.write("theirs", "another run's volume");
        ::rename(dir.at("theirs").c_str(), dir.at("W.$V1").c_str());
    };
    const WriteResult written = test::writeWith(*loaded.archive, entriesOfSize(40000, 32));
    EXPECT_EQ(written.outcome, WriteOutcome::CantCreate);
    EXPECT_EQ(std::string(written.volume.data()), oneFile);
    FileMap expected = archiveFiles("W", "OLD", old);
    expected["W.$V1"] = "another run's volume";
    expectFiles(dir, expected);
}

} // namespace
} // namespace vorlak

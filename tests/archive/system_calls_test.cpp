// The platform services as they meet the system calls beneath them, by way of the table: calls
// interrupted by a signal or doing only part of the work, and calls that fail outright.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <type_traits>
#include <unistd.h>

#include "platform/dir_search.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/lock.h"
#include "platform/path_limits.h"
#include "platform/system_calls.h"
#include "support/e2e.h"
#include "support/fault_seams.h"

namespace vorlak {
namespace {

// The table of calls is shared by the whole process. TearDown also runs when an ASSERT leaves a
// test early, so replaced calls do not reach the next test.
class SystemCallTest : public ::testing::Test {
  protected:
    void SetUp() override { test::installFaultCalls(); }
    void TearDown() override { resetSystemCalls(); }
};

TEST_F(SystemCallTest, InterruptedAndPartialCallsAreMadeAgain) {
    test::TempDir dir;
    std::string bytes(1000, '\0');
    // Bytes 7 apart differ by 3 (7 * 37 = 259, less 256), so a piece written twice or left out
    // changes the content and not only its length.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    test::faultPlan().interrupt = true;
    test::faultPlan().pieceSize = 7;

    const std::string target = dir.at("file");
    File file;
    std::array<char, MaxPathLength + 1> name{};
    ASSERT_TRUE(createFileBeside(file, target.c_str(), name));
    EXPECT_EQ(writeBytes(file, bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(syncFile(file));
    closeFile(file);
    ASSERT_TRUE(openForReading(file, name.data()));
    // Asks for 10 bytes more than the file has: reading must go on through short pieces, yet stop
    // at the end of the file with 1000.
    std::string back(bytes.size() + 10, '\0');
    EXPECT_EQ(readBytes(file, back.data(), back.size()), bytes.size());
    closeFile(file);
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    Directory directory;
    ASSERT_TRUE(openDirectory(directory, dir.at("made/inside").c_str(), true));
    closeDirectory(directory);
    // Each of the 143 pieces written and read was interrupted once.
    EXPECT_GT(test::faultPlan().callsSeen, 4 * 143);
}

// Makes entry a call that fails with EIO.
template <typename Result, typename... Arguments> void failing(Result (*&entry)(Arguments...)) {
    // A lambda without captures converts to a plain function pointer, as the table holds. Result
    // and Arguments are deduced from the entry, so one helper fits calls of different signatures.
    entry = [](Arguments...) -> Result {
        errno = EIO;
        // Calls that return a pointer, such as opendir, report failure by null, the others by -1.
        if constexpr (std::is_pointer_v<Result>) {
            return nullptr;
        } else {
            return Result(-1);
        }
    };
}

TEST_F(SystemCallTest, EveryServiceReportsTheFailureOfTheCallsBeneathIt) {
    test::TempDir dir;
    dir.write("old", "bytes");
    const std::string old = dir.at("old");
    Directory directory;
    // The directory and the file are opened while the calls still work. The services tested on
    // them below then fail in their own call and not for want of an open descriptor.
    ASSERT_TRUE(openDirectory(directory, dir.path().c_str(), false));
    File open;
    ASSERT_TRUE(openForReading(open, old.c_str()));

    SystemCalls& calls = systemCalls();
    failing(calls.open), failing(calls.openat), failing(calls.read), failing(calls.write);
    failing(calls.lseek), failing(calls.fcntl), failing(calls.close);
    failing(calls.fstat), failing(calls.fstatat), failing(calls.stat), failing(calls.lstat);
    failing(calls.access), failing(calls.readlink), failing(calls.fchmod), failing(calls.fsync);
    failing(calls.mkdir), failing(calls.rename), failing(calls.renameat), failing(calls.renameat2);
    failing(calls.link), failing(calls.linkat), failing(calls.unlink), failing(calls.unlinkat);
    failing(calls.opendir), failing(calls.readdir), failing(calls.closedir);
    failing(calls.flock), failing(calls.fchown);

    std::array<char, MaxPathLength + 1> name{};
    File file;
    Directory other;
    DirectoryLock lock;
    char byte = 0;
    std::uint64_t size = 0;
    DirSearch search;
    const char* found = nullptr;
    // A path that cannot be examined may still stand there: it is never taken for a free name.
    EXPECT_TRUE(pathExists(dir.at("new").c_str()));
    EXPECT_EQ(inspectPath(old.c_str()).kind, PathKind::Other);
    EXPECT_EQ(inspectEntry(old.c_str()).kind, PathKind::Other);
    // Unlike pathExists, this answers false for an entry that cannot be examined, so false alone
    // does not prove a name free.
    EXPECT_FALSE(existsInDirectory(directory, "old"));
    EXPECT_FALSE(openForReading(file, old.c_str()));
    EXPECT_FALSE(fileSize(open, size));
    EXPECT_EQ(readBytes(open, &byte, 1), 0u);
    EXPECT_FALSE(rewindFile(open));
    EXPECT_EQ(writeBytes(open, &byte, 1), 0u);
    EXPECT_FALSE(setFileMode(open, 0644));
    EXPECT_FALSE(setFileOwner(open, PathInfo{.owner = 12345, .group = 12345}));
    EXPECT_FALSE(syncFile(open));
    EXPECT_FALSE(createFileBeside(file, old.c_str(), name));
    EXPECT_FALSE(createTemporaryIn(directory, file, name));
    File kept;
    EXPECT_FALSE(keepFileBeside(old.c_str(), name, kept));
    EXPECT_FALSE(renameFile(old.c_str(), dir.at("new").c_str()));
    // The last argument allows replacing what stands at the new name. With false the failure must
    // still be Failed and not Exists, since nothing was found there.
    EXPECT_EQ(placeFile(directory, "old", "new", true), PlaceResult::Failed);
    EXPECT_EQ(placeFile(directory, "old", "new", false), PlaceResult::Failed);
    EXPECT_FALSE(removeFromDirectory(directory, "old"));
    EXPECT_FALSE(deleteFile(old.c_str()));
    EXPECT_FALSE(openDirectory(other, dir.at("made").c_str(), true));
    EXPECT_FALSE(searchFirst(search, (dir.path() + "/*").c_str(), found));
    EXPECT_FALSE(lockDirectoryOf(lock, old.c_str(), LockMode::Exclusive));

    // The real calls must be back before closing, or the descriptors would stay open, and before
    // the directory is listed. The listing shows that no failed service left a temporary file or
    // touched the old one.
    resetSystemCalls();
    closeFile(open);
    closeDirectory(directory);
    EXPECT_EQ(dir.files(), (test::FileMap{{"old", "bytes"}}));
}

// Without exclusive renames and without hard links a file is still placed only where nothing
// stands: not over a file, nor over a link, dangling or not.
TEST_F(SystemCallTest, PlacingWithoutExclusiveRenameOrLinks) {
    // EINVAL is how renameat2 answers where the file system does not support the flag, and EPERM
    // how linkat answers where it has no hard links. Placing has to manage without either.
    SystemCalls& calls = systemCalls();
    calls.renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = EINVAL;
        return -1;
    };
    calls.linkat = [](int, const char*, int, const char*, int) {
        errno = EPERM;
        return -1;
    };
    test::TempDir dir;
    dir.write("taken", "someone else's");
    ASSERT_EQ(::symlink("taken", dir.at("link").c_str()), 0);
    // A check that follows links would find nothing behind this one and take its name for free.
    ASSERT_EQ(::symlink("nowhere", dir.at("dangling").c_str()), 0);
    Directory directory;
    ASSERT_TRUE(openDirectory(directory, dir.path().c_str(), false));
    struct Case {
        const char* name;
        PlaceResult expected;
    };
    for (const Case c :
         {Case{"free", PlaceResult::Placed}, Case{"taken", PlaceResult::Exists},
          Case{"link", PlaceResult::Exists}, Case{"dangling", PlaceResult::Exists}}) {
        SCOPED_TRACE(c.name);
        File file;
        std::array<char, 64> temporary{};
        ASSERT_TRUE(createTemporaryIn(directory, file, temporary));
        ASSERT_EQ(writeBytes(file, "new", 3), 3u);
        closeFile(file);
        EXPECT_EQ(placeFile(directory, temporary.data(), c.name, false), c.expected);
        // A refused file keeps its temporary name, and removing it is left to the caller. Its
        // removal must succeed, which shows that the refusal did not consume it.
        if (c.expected != PlaceResult::Placed) {
            EXPECT_TRUE(removeFromDirectory(directory, temporary.data()));
        }
    }
    closeDirectory(directory);
    resetSystemCalls();
    EXPECT_EQ(dir.files(), (test::FileMap{{"free", "new"}, {"taken", "someone else's"}}));
    // readlink adds no terminator; the zeroed array with one byte held back supplies it. The 7 is
    // the length of "nowhere": the dangling link still leads where it did.
    char target[16] = {};
    EXPECT_EQ(::readlink(dir.at("dangling").c_str(), target, sizeof target - 1), 7);
    EXPECT_STREQ(target, "nowhere");
}

} // namespace
} // namespace vorlak

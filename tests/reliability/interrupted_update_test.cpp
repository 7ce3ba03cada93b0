// An update killed between two renames of its commit, the way a power cut or kill -9 would stop
// it. Whatever rename it stops before, the files on disk must load as the old archive or as the
// new one, never as a damaged mix of both.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>

#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

bool isRename(long number) {
    return number == SYS_rename || number == SYS_renameat || number == SYS_renameat2;
}

// Kills the child at the entry of its nth (from 1) rename, before the rename happens.
Intervention killAtRename(int nth) {
    int seen = 0;
    return [=](SyscallStop& stop) mutable {
        if (!isRename(stop.number) || ++seen < nth) return false;
        ::kill(stop.pid, SIGKILL);
        return true;
    };
}

// The data of every entry, one after the other, as the real loader and reader give them.
std::string loadedData(const TempDir& dir, int& status) {
    const RunResult run = runBinary(unvorlakBinary(), dir, {"-p", "arch"});
    status = run.status;
    return run.out;
}

TEST(InterruptedUpdate, EveryStopBetweenRenamesLeavesOldOrNew) {
    struct Case {
        const char* what;
        std::string oldContent;
        std::size_t added;
    };
    const Case cases[] = {
        {"series growing by a volume", storedEntriesOfSize(100000, 7), 60000},
        {"series growing within its last volume", storedEntriesOfSize(70000, 8), 3000},
        {"full last volume gaining a new one", storedEntriesOfSize(65280, 9), 3000},
        {"one file growing into a series", storedEntriesOfSize(60000, 10), 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string oldData;
        for (const EntryView& e : parseEntries(c.oldContent)) oldData += e.data;
        const std::string added = noiseBytes(c.added, 11);
        const FileMap before = [&] {
            FileMap files = archiveFiles("arch", "OLD", c.oldContent);
            files["GAME.$C"] = hobetaFile("GAME", 'C', 0, static_cast<unsigned>(c.added),
                                          static_cast<unsigned>((c.added + 255) / 256), added);
            return files;
        }();
        bool finished = false;
        for (int nth = 1; !finished && nth <= 12; ++nth) {
            SCOPED_TRACE("killed before rename " + std::to_string(nth));
            TempDir dir;
            dir.writeAll(before);
            ChildOptions options;
            options.intervention = killAtRename(nth);
            const ChildResult run = runChild(vorlakBinary(), dir, {"arch", "GAME.$C"}, options);
            if (run.traceRefused) {
                GTEST_SKIP() << "this host does not allow ptrace";
            }
            finished = !run.intervened; // fewer renames than nth: the run completed
            if (!finished) {
                EXPECT_EQ(run.status, 128 + SIGKILL);
            }
            int status = -1;
            const std::string data = loadedData(dir, status);
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(data == oldData || data == oldData + added)
                << "loaded " << data.size() << " bytes; old " << oldData.size() << ", new "
                << oldData.size() + added.size();
            if (finished) {
                EXPECT_EQ(data, oldData + added);
            }
        }
        EXPECT_TRUE(finished);
    }
}

// The same on a file system without hard links (every link fails with EPERM), killed at the
// entry of each system call in turn rather than only at the renames. Then a second run adds a
// file to what the first one left: it must find the old or the new archive, and clear away
// the temporaries of the run that was killed.
TEST(InterruptedUpdate, EveryCallOfAnUpdateWithoutHardLinksLeavesOldOrNew) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    struct Case {
        const char* what;
        std::string oldContent;
        std::size_t added;
    };
    const Case cases[] = {
        {"series growing by a volume", storedEntriesOfSize(100000, 17), 60000},
        {"series growing within its last volume", storedEntriesOfSize(140000, 18), 3000},
        {"one file growing into a series", storedEntriesOfSize(60000, 19), 10000},
    };
    const std::string more = noiseBytes(500, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string oldData;
        for (const EntryView& e : parseEntries(c.oldContent)) oldData += e.data;
        const std::string added = noiseBytes(c.added, 21);
        FileMap before = archiveFiles("arch", "OLD", c.oldContent);
        before["GAME.$C"] = hobetaFile("GAME", 'C', 0, static_cast<unsigned>(c.added),
                                       static_cast<unsigned>((c.added + 255) / 256), added);
        before["MORE.$C"] = hobetaFile("MORE", 'C', 0, 500, 2, more);
        bool finished = false;
        int killed = 0;
        for (int nth = 1; !finished; ++nth) {
            long call = -1;
            TempDir dir;
            dir.writeAll(before);
            ChildOptions options;
            options.intervention = killAtCallWithoutLinks(nth, &call);
            const ChildResult run = runChild(vorlakBinary(), dir, {"arch", "GAME.$C"}, options);
            if (run.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
            SCOPED_TRACE("killed before call " + std::to_string(nth) + " (system call " +
                         std::to_string(call) + ")");
            finished = !run.intervened;
            if (finished) {
                EXPECT_EQ(run.status, 0) << run.out;
            } else {
                EXPECT_EQ(run.status, 128 + SIGKILL);
                ++killed;
            }
            int status = -1;
            const std::string data = loadedData(dir, status);
            EXPECT_EQ(status, 0);
            const bool whole = data == oldData || data == oldData + added;
            EXPECT_TRUE(whole) << "loaded " << data.size() << " bytes; old " << oldData.size()
                               << ", new " << oldData.size() + added.size();
            if (finished) {
                EXPECT_EQ(data, oldData + added);
            }
            if (!whole) continue;

            const RunResult next = runBinary(vorlakBinary(), dir, {"arch", "MORE.$C"});
            EXPECT_EQ(next.status, 0) << next.out;
            EXPECT_EQ(loadedData(dir, status), data + more);
            EXPECT_EQ(leftovers(dir.files()), std::vector<std::string>{});
        }
        EXPECT_GT(killed, 50);
        RecordProperty(std::string("kill points, ") + c.what, killed);
    }
}

// An extraction killed at the entry of each system call in turn, on an ordinary file system and
// on one without hard links or exclusive renames (where a placeholder claims each name first),
// then run again without -o: the rerun clears what the killed run left (its temporaries, an
// empty placeholder under a final name) and ends with exactly what one whole run gives.
TEST(InterruptedExtraction, ARerunFinishesWhatAKilledOneLeft) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    std::string content;
    for (std::uint32_t k = 0; k < 3; ++k) {
        content += storedEntry("FILE" + std::to_string(k), noiseBytes(1500 + 300 * k, 50 + k));
    }
    const FileMap archive = archiveFiles("arch", "ARCH", content);
    const std::vector<std::vector<std::string>> commands = {
        {"-d", "out", "arch"}, {"--trd", "disk.trd", "arch"}, {"--scl", "disk.scl", "arch"}};
    for (const bool withoutLinks : {false, true}) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + (withoutLinks ? ", without links" : ""));
            TempDir whole;
            whole.writeAll(archive);
            ASSERT_EQ(runBinary(unvorlakBinary(), whole, command).status, 0);
            const FileMap expected = whole.files();
            ChildOptions plain;
            if (withoutLinks) plain.intervention = withoutExclusiveRenameOrLinks();
            bool finished = false;
            int killed = 0;
            for (int nth = 1; !finished; ++nth) {
                long call = -1;
                TempDir dir;
                dir.writeAll(archive);
                ChildOptions options;
                options.intervention = killAtCall(nth, withoutLinks, &call);
                const ChildResult run = runChild(unvorlakBinary(), dir, command, options);
                if (run.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
                SCOPED_TRACE("killed before call " + std::to_string(nth) + " (system call " +
                             std::to_string(call) + ")");
                finished = !run.intervened;
                if (!finished) ++killed;
                // A disk image the killed run had put in place already is refused, as any file
                // standing under that name is.
                FileMap left = dir.files();
                for (const std::string& name : leftovers(left)) left.erase(name);
                const bool imageDone = command[0] != "-d" && left == expected;
                const ChildResult again = runChild(unvorlakBinary(), dir, command, plain);
                EXPECT_EQ(again.status, imageDone ? 13 : 0) << again.err;
                EXPECT_EQ(differences(dir.files(), expected), "");
            }
            EXPECT_GT(killed, 10);
            RecordProperty("kill points, " + command[0] + (withoutLinks ? ", without links" : ""),
                           killed);
        }
    }
}

} // namespace
} // namespace vorlak::test

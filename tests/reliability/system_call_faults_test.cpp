// Every call that changes the file system during an update or an extraction, made to fail in
// turn: the first write, the second, ..., each flush, create, mode change, link, rename and
// unlink. The call is not carried out and returns EIO, as a failing disk would make it do.
// After each run either the whole new archive is in place, or the message is printed and every
// file is as it was before; only a failed clean-up may leave a hidden temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "reliability/privileged_checks.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isCleanUp(const std::string& call) {
    return call == "unlink" || call == "unlinkat";
}

std::vector<std::string> entryData(const FileMap& files) {
    std::vector<std::string> data;
    for (const EntryView& e : parseEntries(archiveContent(files, "arch"))) data.push_back(e.data);
    return data;
}

// An archive of stored entries of noise, and the Hobeta files extracting it into out/ must give.
struct Extraction {
    FileMap archive;
    FileMap extracted;
};

Extraction extractionOf(const std::string& prefix, const std::vector<std::size_t>& sizes,
                        std::uint32_t seed) {
    std::string content;
    Extraction e;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::string name = prefix + std::to_string(k);
        const std::string data = noiseBytes(sizes[k], seed + static_cast<std::uint32_t>(k));
        content += storedEntry(name, data);
        e.extracted["out/" + name + ".$C"] =
            hobetaFile(name, 'C', 0, static_cast<unsigned>(data.size()),
                       static_cast<unsigned>((data.size() + 255) / 256), data);
    }
    e.archive = archiveFiles("arch", "ARCH", content);
    return e;
}

// The archive's files are as they were, and every other file (hidden temporaries aside, when
// allowed) is one of the extracted files, whole. Returns how many extracted files there are.
std::size_t expectArchiveKeptAndFilesWhole(FileMap after, const Extraction& e,
                                           bool temporariesAllowed) {
    for (const auto& [name, bytes] : e.archive) {
        EXPECT_TRUE(after[name] == bytes) << name;
        after.erase(name);
    }
    std::size_t whole = 0;
    for (const auto& [name, bytes] : after) {
        if (temporariesAllowed && name.find("/.vorlak-") != std::string::npos) continue;
        EXPECT_EQ(e.extracted.count(name), 1u) << name;
        if (e.extracted.count(name) == 0) continue;
        EXPECT_TRUE(bytes == e.extracted.at(name)) << name << " is not whole";
        ++whole;
    }
    return whole;
}

struct Update {
    const char* what;
    std::string oldContent;           // "" for a new archive
    std::size_t added;                // bytes of the input file's data
    std::vector<std::string> written; // the archive's files afterwards
};

TEST(SystemCallFaults, EveryChangeOfAnUpdateFailsInTurn) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    const Update updates[] = {
        {"new one-file archive", "", 3000, {"arch.$V"}},
        {"one-file archive", storedEntriesOfSize(3000, 1), 3000, {"arch.$V"}},
        {"one file growing into a series",
         storedEntriesOfSize(60000, 2),
         10000,
         {"arch.$V0", "arch.$V1"}},
        {"series growing by a volume",
         storedEntriesOfSize(100000, 3),
         60000,
         {"arch.$V0", "arch.$V1", "arch.$V2"}},
    };
    for (const Update& u : updates) {
        const std::string data = noiseBytes(u.added, 4);
        const std::string game = hobetaFile("GAME", 'C', 0, static_cast<unsigned>(u.added),
                                            static_cast<unsigned>((u.added + 255) / 256), data);
        FileMap before = {{"GAME.$C", game}};
        if (!u.oldContent.empty()) before.merge(archiveFiles("arch", "ARCH", u.oldContent));
        std::vector<std::string> expected = entryData(before);
        expected.push_back(data);

        int failures = 0;
        for (int nth = 1;; ++nth) {
            std::string call;
            SCOPED_TRACE(std::string(u.what) + ", change " + std::to_string(nth));
            TempDir dir;
            dir.writeAll(before);
            ChildOptions options;
            options.intervention = failNthChange(nth, EIO, &call);
            const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "GAME.$C"}, options);
            if (result.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
            if (!result.intervened) break; // the run made fewer changes than nth
            SCOPED_TRACE("failing " + call);
            const FileMap after = dir.files();
            if (!isCleanUp(call)) {
                EXPECT_EQ(leftovers(after), std::vector<std::string>{});
            }
            if (result.status == 0) {
                for (const std::string& name : u.written) EXPECT_EQ(after.count(name), 1u) << name;
                EXPECT_TRUE(entryData(after) == expected) << "the new archive is not whole";
            } else {
                ++failures;
                EXPECT_EQ(result.status, 255);
                EXPECT_TRUE(endsWith(result.out, " (disk is fool?)\n") ||
                            result.out.find("\nFatal Error: Can't create/update ") !=
                                std::string::npos)
                    << result.out;
                EXPECT_EQ(differences(after, before), "");
            }
        }
        EXPECT_GT(failures, 2) << u.what;
    }
}

TEST(SystemCallFaults, EveryChangeOfAnExtractionFailsInTurn) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    const Extraction e = extractionOf("FILE", {1000, 1500, 2000}, 10);
    int failures = 0;
    for (int nth = 1;; ++nth) {
        std::string call;
        SCOPED_TRACE("change " + std::to_string(nth));
        TempDir dir;
        dir.writeAll(e.archive);
        ChildOptions options;
        options.intervention = failNthChange(nth, EIO, &call);
        const ChildResult result = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
        if (result.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
        if (!result.intervened) break;
        SCOPED_TRACE("failing " + call);
        const FileMap after = dir.files();
        if (!isCleanUp(call)) {
            EXPECT_EQ(leftovers(after), std::vector<std::string>{});
        }
        const std::size_t whole = expectArchiveKeptAndFilesWhole(after, e, true);
        if (result.status != 0) {
            ++failures;
            EXPECT_EQ(result.status, 13);
            EXPECT_NE(result.err.find("Error: can't "), std::string::npos) << result.err;
            // The failed call's reason ends the message.
            EXPECT_NE(result.err.find(": Input/output error\n"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(whole, e.extracted.size());
        }
    }
    EXPECT_GT(failures, 2);
}

// Every look at the files, failing in turn with EIO: the opens, reads, stats and listings of the
// load, the search, the intake and the update. No failure may pass for a missing file: a run
// that ends with 0 has kept every old entry, and any other ends with its message and nothing
// changed.
TEST(SystemCallFaults, EveryLookOfAnUpdateFailsInTurn) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    const std::string game = hobetaFile("GAME", 'C', 0, 3000, 12, noiseBytes(3000, 30));
    const std::string notes = noiseBytes(2500, 31);
    FileMap before = archiveFiles("arch", "ARCH", storedEntriesOfSize(70000, 32));
    before["GAME.$C"] = game;
    before["NOTES"] = notes;
    const std::vector<std::string> old = entryData(before);
    int failures = 0;
    for (int nth = 1;; ++nth) {
        std::string call;
        SCOPED_TRACE("look " + std::to_string(nth));
        TempDir dir;
        dir.writeAll(before);
        ChildOptions options;
        options.intervention = failNthLook(dir.path(), nth, EIO, &call);
        const ChildResult result =
            runChild(vorlakBinary(), dir, {"-split", "1000", "arch", "GAME.$C", "NOTES"}, options);
        if (result.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
        if (!result.intervened) break;
        SCOPED_TRACE("failing " + call);
        const FileMap after = dir.files();
        EXPECT_EQ(leftovers(after), std::vector<std::string>{});
        if (result.status == 0) {
            const std::vector<std::string> data = entryData(after);
            ASSERT_GE(data.size(), old.size()) << result.out;
            EXPECT_TRUE(std::equal(old.begin(), old.end(), data.begin())) << "old entries lost";
            // What was added, each file whole or not at all: GAME as one Hobeta entry, or as
            // four plain pieces when reading its header failed (a file whose first 17 bytes
            // cannot be read is no Hobeta file); NOTES in three pieces.
            const std::size_t added = data.size() - old.size();
            EXPECT_TRUE(added == 1 || added == 3 || added == 4 || added == 7) << added;
            // A file left out is named: only GAME (1) or only NOTES (3) went in.
            if (added == 1 || added == 3) {
                EXPECT_NE(result.out.find("Warning: "), std::string::npos) << result.out;
            }
            if (call == "fstatat" && (added == 1 || added == 3)) {
                EXPECT_NE(result.out.find("Warning: can't examine "), std::string::npos)
                    << result.out;
                EXPECT_NE(result.out.find(": Input/output error\n"), std::string::npos)
                    << result.out;
            }
            continue;
        }
        ++failures;
        EXPECT_EQ(differences(after, before), "") << result.out;
        EXPECT_TRUE(result.status == 255 || result.status == 10 ||
                    (result.status >= 1 && result.status <= 6))
            << result.status;
        EXPECT_NE(result.out.find("Error"), std::string::npos) << result.out;
    }
    EXPECT_GT(failures, 2);
}

// The same for unvorlak extracting a series: whatever look fails, the archive stays as it is,
// what is extracted is whole, and the run ends with a defined status and a message.
TEST(SystemCallFaults, EveryLookOfAnExtractionFailsInTurn) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    const Extraction e = extractionOf("BIG", {30000, 30000, 30000}, 40);
    int failures = 0;
    for (int nth = 1;; ++nth) {
        std::string call;
        SCOPED_TRACE("look " + std::to_string(nth));
        TempDir dir;
        dir.writeAll(e.archive);
        ChildOptions options;
        options.intervention = failNthLook(dir.path(), nth, EIO, &call);
        const ChildResult result = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
        if (result.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
        if (!result.intervened) break;
        SCOPED_TRACE("failing " + call);
        const FileMap after = dir.files();
        EXPECT_EQ(leftovers(after), std::vector<std::string>{});
        const std::size_t whole = expectArchiveKeptAndFilesWhole(after, e, false);
        if (result.status != 0) {
            ++failures;
            EXPECT_TRUE((result.status >= 1 && result.status <= 6) ||
                        (result.status >= 10 && result.status <= 13))
                << result.status;
            EXPECT_NE(result.err.find("Error"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(whole, e.extracted.size()) << result.out;
        }
    }
    EXPECT_GT(failures, 2);
}

// Sets or clears the immutable attribute of a file; false when the file system has none or the
// process may not set it.
bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// The same fault for real: a one-file archive that cannot be removed (immutable, which binds
// root too) grows into a series. The series would be hidden behind it, so nothing changes and
// the run says so.
TEST(SystemCallFaults, OneFileThatCannotBeRemovedWhenItBecomesASeries) {
    TempDir dir;
    dir.writeAll(archiveFiles("arch", "ARCH", storedEntriesOfSize(60000, 20)));
    dir.write("GAME.$C", hobetaFile("GAME", 'C', 0, 10000, 40, noiseBytes(10000, 21)));
    const FileMap before = dir.files();
    if (const std::string off = privilegedChecksOff(); !off.empty()) GTEST_SKIP() << off;
    if (!setImmutable(dir.at("arch.$V"), true)) GTEST_SKIP() << "no immutable files here";
    const RunResult result = runBinary(vorlakBinary(), dir, {"arch", "GAME.$C"});
    setImmutable(dir.at("arch.$V"), false);
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(endsWith(result.out, "\nFatal Error: Can't create/update arch.$V\n")) << result.out;
    EXPECT_EQ(differences(dir.files(), before), "");
}

} // namespace
} // namespace vorlak::test

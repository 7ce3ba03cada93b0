// What a run meets from other processes and from its surroundings: another run holding the
// archive's lock, temporaries that stopped runs left behind, a console that is a closed pipe, a
// limit on the size of files with its signal at the default, and a file system that has
// neither exclusive renames nor hard links.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string gameFile(std::size_t n, std::uint32_t seed, const std::string& name = "GAME") {
    return hobetaFile(name, 'C', 0, static_cast<unsigned>(n),
                      static_cast<unsigned>((n + 255) / 256), noiseBytes(n, seed));
}

// prefix followed by the number, built by appending (GCC 12 warns wrongly on "text" + string).
std::string numbered(const char* prefix, long k, const char* suffix = "") {
    std::string text = prefix;
    text += std::to_string(k);
    text += suffix;
    return text;
}

std::string dataOf(const std::string& content) {
    std::string data;
    for (const EntryView& e : parseEntries(content)) data += e.data;
    return data;
}

// A program started in dir with its output going to a file, and waited for later.
struct Started {
    pid_t pid = -1;
    std::string outPath;
};

// within: a directory below dir to start it in.
Started start(const std::string& binary, const TempDir& dir, const std::vector<std::string>& args,
              const std::string& within = "") {
    Started s;
    s.outPath = dir.path() + ".out";
    const std::string where = within.empty() ? dir.path() : dir.at(within);
    s.pid = ::fork();
    if (s.pid == 0) {
        const int out = ::open(s.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (::chdir(where.c_str()) != 0) ::_exit(126);
        execBinary(binary, args);
    }
    return s;
}

RunResult finish(const Started& s) {
    int status = 0;
    while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(s.outPath, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), {});
    ::unlink(s.outPath.c_str());
    return result;
}

// Waits until the process sits in flock(), or has ended; true for the first.
bool waitsForLock(pid_t pid) {
    const std::string path = numbered("/proc/", pid, "/syscall");
    for (int i = 0; i < 20000; ++i) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid) {
            return false; // ended without waiting
        }
        std::ifstream in(path);
        std::string first;
        if (!(in >> first)) return false;                    // gone
        if (first == std::to_string(SYS_flock)) return true; // else "running" or another call
        ::usleep(500);
    }
    return false;
}

// The directory's lock, taken by the test as another run would hold it.
class HeldLock {
  public:
    explicit HeldLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// A second run waits for the first to finish and then reads what that one wrote: vorlak adds
// to it, unvorlak shows it.
TEST(RunsThatMeet, SecondRunWaitsForTheLockAndReadsWhatTheFirstWrote) {
    const std::string old = storedEntriesOfSize(3000, 1);
    const std::string other = storedEntry("OTHER", noiseBytes(700, 2));
    const std::string game = noiseBytes(900, 3);
    struct Case {
        const char* what;
        bool update;
    };
    for (const Case c : {Case{"vorlak", true}, Case{"unvorlak", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(archiveFiles("arch", "ARCH", old));
        dir.write("GAME.$C", hobetaFile("GAME", 'C', 0, 900, 4, game));
        HeldLock lock(dir.path());
        ASSERT_TRUE(lock.held());
        const Started run = c.update ? start(vorlakBinary(), dir, {"arch", "GAME.$C"})
                                     : start(unvorlakBinary(), dir, {"-p", "arch"});
        EXPECT_TRUE(waitsForLock(run.pid)) << "the run did not wait for the lock";
        // Meanwhile the holder of the lock puts a new archive in place.
        dir.writeAll(archiveFiles("arch", "ARCH", old + other));
        lock.release();
        const RunResult result = finish(run);
        EXPECT_EQ(result.status, 0) << result.out;
        const std::string expected = dataOf(old + other) + (c.update ? game : "");
        if (c.update) {
            int status = -1;
            const RunResult loaded = runBinary(unvorlakBinary(), dir, {"-p", "arch"});
            status = loaded.status;
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(loaded.out == expected) << "the update did not add to the new archive";
        } else {
            EXPECT_TRUE(result.out == expected) << "the old archive was read";
        }
    }
}

// The lock of a directory's lock file, taken by the test as another run would hold it.
class HeldLockFile {
  public:
    explicit HeldLockFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldLockFile() { release(); }
    HeldLockFile(const HeldLockFile&) = delete;
    HeldLockFile& operator=(const HeldLockFile&) = delete;
    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// An update that reaches the archive through symbolic links in another directory waits for a
// run holding the lock where the files really live, for a one-file archive, a series and a disk
// image alike; and in a directory that some writer cannot list, every run also meets on the
// directory's lock file.
TEST(RunsThatMeet, UpdatesWaitWhereTheArchiveReallyLives) {
    struct Case {
        const char* what;
        const char* archive; // as typed
        std::size_t size;    // bytes of the first file in it
        bool throughLinks;   // else in a directory of mode 0300
    };
    const Case cases[] = {
        {"one file through a link", "arch", 3000, true},
        {"series through links", "arch", 70000, true},
        {"image through a link", "disk.trd/ARCH", 3000, true},
        {"one file in an unlisted directory", "arch", 3000, false},
        {"image in an unlisted directory", "disk.trd/ARCH", 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("F0", noiseBytes(c.size, 30));
        dir.write("GAME.$C", gameFile(900, 31));
        ASSERT_EQ(::mkdir(dir.at("a").c_str(), 0755), 0);
        ASSERT_EQ(runBinary(vorlakBinary(), dir, {std::string("a/") + c.archive, "F0"}).status, 0);
        std::string where = "a";
        if (c.throughLinks) {
            ASSERT_EQ(::mkdir(dir.at("other").c_str(), 0755), 0);
            for (const auto& [name, bytes] : dir.files()) {
                if (name.compare(0, 2, "a/") != 0) continue;
                const std::string link = "other/" + name.substr(2);
                ASSERT_EQ(::symlink(("../" + name).c_str(), dir.at(link).c_str()), 0);
            }
            where = "other";
        }
        std::unique_ptr<HeldLock> directoryLock;
        std::unique_ptr<HeldLockFile> fileLock;
        if (c.throughLinks) {
            directoryLock = std::make_unique<HeldLock>(dir.at("a"));
            ASSERT_TRUE(directoryLock->held());
        } else {
            fileLock = std::make_unique<HeldLockFile>(dir.at("a/.vorlak-lock"));
            ASSERT_TRUE(fileLock->held());
            ASSERT_EQ(::chmod(dir.at("a").c_str(), 0300), 0);
        }
        const Started run = start(vorlakBinary(), dir, {c.archive, "../GAME.$C"}, where);
        EXPECT_TRUE(waitsForLock(run.pid)) << "the run did not wait for the lock";
        directoryLock.reset();
        fileLock.reset();
        const RunResult result = finish(run);
        ::chmod(dir.at("a").c_str(), 0755);
        EXPECT_EQ(result.status, 0) << result.out;
        const RunResult listed =
            runBinary(unvorlakBinary(), dir, {"-l", std::string("a/") + c.archive});
        EXPECT_NE(listed.out.find(" GAME.$C\n"), std::string::npos) << listed.out;
        EXPECT_EQ(leftovers(dir.files()), std::vector<std::string>{});
    }
}

// Extraction into a directory where an update holds the lock waits for it to end: the update
// would take the extraction's temporaries for stale ones.
TEST(RunsThatMeet, ExtractionWaitsForAnUpdateInItsDirectory) {
    TempDir dir;
    dir.writeAll(archiveFiles("sub/arch", "ARCH", storedEntriesOfSize(3000, 12)));
    ASSERT_EQ(::mkdir(dir.at("out").c_str(), 0755), 0);
    HeldLock lock(dir.at("out"));
    ASSERT_TRUE(lock.held());
    const Started run = start(unvorlakBinary(), dir, {"-d", "out", "sub/arch"});
    EXPECT_TRUE(waitsForLock(run.pid)) << "the extraction did not wait for the lock";
    lock.release();
    const RunResult result = finish(run);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(leftovers(dir.files()), std::vector<std::string>{});
}

TEST(RunsThatMeet, StaleTemporariesAreRemovedByTheNextUpdate) {
    TempDir dir;
    const std::string old = storedEntriesOfSize(3000, 4);
    dir.writeAll(archiveFiles("arch", "ARCH", old));
    dir.write("GAME.$C", gameFile(500, 5));
    dir.write(".vorlak-0123456789ab", "left by a run that was killed");
    dir.write(".vorlak-fedcba987654", "also");
    dir.write(".vorlak-inuse0000000", "held open by a living run");
    dir.write(".vorlak-notmine", "not a name a run makes");
    dir.write(".vorlak-ABCDEF012345", "not a name a run makes either");
    ASSERT_EQ(::mkdir(dir.at(".vorlak-aaaaaaaaaaaa").c_str(), 0755), 0);
    // A temporary that a living run has open is marked by its lock.
    ::rename(dir.at(".vorlak-inuse0000000").c_str(), dir.at(".vorlak-00000000beef").c_str());
    const int inUse = ::open(dir.at(".vorlak-00000000beef").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    const RunResult result = runBinary(vorlakBinary(), dir, {"arch", "GAME.$C"});
    ::close(inUse);
    EXPECT_EQ(result.status, 0) << result.out;
    const FileMap after = dir.files();
    EXPECT_EQ(leftovers(after),
              (std::vector<std::string>{".vorlak-00000000beef", ".vorlak-ABCDEF012345",
                                        ".vorlak-notmine"}));
    struct stat info {};
    EXPECT_EQ(::stat(dir.at(".vorlak-aaaaaaaaaaaa").c_str(), &info), 0);
}

// In a directory others may write to, a link planted at a name the archive does not have yet
// (a new volume, the other form's name) is refused, wherever it leads: nothing is written.
TEST(RunsThatMeet, LinksPlantedAtNamesTheArchiveDoesNotHaveYet) {
    struct Case {
        const char* what;
        std::size_t oldSize;
        const char* planted;
        const char* leadsTo; // "" for a link into nowhere
    };
    const Case cases[] = {
        {"volume 1 of a one file growing into a series", 60000, "arch.$V1", "important"},
        {"volume 1 of a one file growing into a series, dangling", 60000, "arch.$V1", ""},
        {"a new volume of a series", 100000, "arch.$V2", "important"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(archiveFiles("arch", "ARCH", storedEntriesOfSize(c.oldSize, 13)));
        dir.write("GAME.$C", gameFile(c.oldSize == 100000 ? 40000 : 10000, 14));
        dir.write("important", "keep me");
        const std::string target = *c.leadsTo != '\0' ? dir.at(c.leadsTo) : dir.at("nowhere");
        ASSERT_EQ(::symlink(target.c_str(), dir.at(c.planted).c_str()), 0);
        const FileMap before = dir.files();
        const RunResult result = runBinary(vorlakBinary(), dir, {"arch", "GAME.$C"});
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(endsWith(result.out,
                             std::string("\nFatal Error: Can't create/update ") + c.planted + "\n"))
            << result.out;
        EXPECT_EQ(differences(dir.files(), before), "");
    }
}

// A console that is a closed pipe (vorlak ... | head -n 3 once head has gone) changes nothing:
// the same archive is written as with a console.
TEST(RunsThatMeet, ConsoleThatIsAClosedPipe) {
    FileMap before = archiveFiles("arch", "ARCH", storedEntriesOfSize(60000, 6));
    for (int k = 0; k < 4; ++k) {
        before[numbered("F", k, ".$C")] =
            gameFile(3000, 7 + static_cast<std::uint32_t>(k), numbered("F", k));
    }
    TempDir plain;
    plain.writeAll(before);
    const RunResult expected = runBinary(vorlakBinary(), plain, {"arch", "F*"});
    ASSERT_EQ(expected.status, 0);

    TempDir piped;
    piped.writeAll(before);
    ChildOptions options;
    options.closedPipeOutput = true;
    const ChildResult result = runChild(vorlakBinary(), piped, {"arch", "F*"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(differences(piped.files(), plain.files()), "");
}

// A write past the file-size limit, its signal at the default as a shell leaves it: the write
// fails like any other, with the message, status and no file left behind.
TEST(RunsThatMeet, WritePastTheFileSizeLimit) {
    TempDir dir;
    dir.writeAll(archiveFiles("arch", "ARCH", storedEntriesOfSize(3000, 8)));
    dir.write("GAME.$C", gameFile(2000, 9));
    dir.write("arch.$V0", "stale series name");
    const FileMap before = dir.files();
    ChildOptions options;
    options.fileSizeLimit = 1024;
    options.fileSizeSignal = true;
    const ChildResult update = runChild(vorlakBinary(), dir, {"arch", "GAME.$C"}, options);
    EXPECT_EQ(update.status, 255);
    EXPECT_TRUE(endsWith(update.out, "\nFatal Error writing arch.$V (disk is fool?)\n"))
        << update.out;
    EXPECT_EQ(differences(dir.files(), before), "");

    const ChildResult extract = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
    EXPECT_EQ(extract.status, 13) << extract.out;
    EXPECT_EQ(leftovers(dir.files()), std::vector<std::string>{});
}

// Extraction without -o on a file system with neither exclusive renames nor hard links: it
// writes what an ordinary file system gets, and still never replaces a file that is there.
TEST(RunsThatMeet, ExtractionWithoutExclusiveRenameOrLinks) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    std::string content;
    for (int k = 0; k < 3; ++k) {
        content +=
            storedEntry(numbered("FILE", k), noiseBytes(1000 + 300 * static_cast<std::size_t>(k),
                                                        10 + static_cast<std::uint32_t>(k)));
    }
    const FileMap archive = archiveFiles("arch", "ARCH", content);
    struct Case {
        const char* what;
        FileMap present; // files in out/ before
    };
    const Case cases[] = {
        {"into an empty directory", {}},
        {"beside a file of the same name", {{"out/FILE1.$C", "someone else's"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir plain;
        plain.writeAll(archive);
        plain.writeAll(c.present);
        const RunResult expected = runBinary(unvorlakBinary(), plain, {"-d", "out", "arch"});

        TempDir dir;
        dir.writeAll(archive);
        dir.writeAll(c.present);
        ChildOptions options;
        options.intervention = withoutExclusiveRenameOrLinks();
        const ChildResult result = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
        if (result.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
        EXPECT_EQ(result.status, expected.status) << result.out;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(differences(dir.files(), plain.files()), "");
    }
}

} // namespace
} // namespace vorlak::test

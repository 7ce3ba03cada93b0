// Files that change while a run is reading them: input files that vanish, shrink or become
// unreadable between the directory search and their reading, and archive volumes that are cut
// short between their validation and the reading of their data. The run is stopped under ptrace
// at the very system call that reaches the file, the file is changed, and the run goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/banner.h"
#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;
const std::string ReadError = "Warning: read error occured, skipping file\n";

std::string creating(const std::string& name8) {
    return "\nCreating Vorlak archive: " + name8 + "\n\n";
}

const std::string GameA = hobetaFile("GAMEA", 'C', 0, 3000, 12, noiseBytes(3000, 1));
const std::string GameB = hobetaFile("GAMEB", 'C', 0, 2000, 8, noiseBytes(2000, 2));

// Entry names of the archive base in dir, in order.
std::vector<std::string> entryNames(const TempDir& dir, const std::string& base) {
    std::vector<std::string> names;
    for (const EntryView& entry : parseEntries(archiveContent(dir.files(), base))) {
        names.push_back(entry.name);
    }
    return names;
}

#define SKIP_WITHOUT_PTRACE(result)                                                                \
    if ((result).traceRefused) GTEST_SKIP() << "this host does not allow ptrace"

// GAMEB.$C is changed when the run is about to open it, after the search has listed it.
TEST(ChangingInputs, FileGoneOrUnreadableBetweenSearchAndOpen) {
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }},
        {"replaced by a directory",
         [](const std::string& p) {
             ASSERT_EQ(::unlink(p.c_str()), 0);
             ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
         }},
        {"replaced by a FIFO, which must not stall the run",
         [](const std::string& p) {
             ASSERT_EQ(::unlink(p.c_str()), 0);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"replaced by a dangling link",
         [](const std::string& p) {
             ASSERT_EQ(::unlink(p.c_str()), 0);
             ASSERT_EQ(::symlink("nowhere", p.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll({{"GAMEA.$C", GameA}, {"GAMEB.$C", GameB}});
        const std::string path = dir.at("GAMEB.$C");
        ChildOptions options;
        options.intervention = atOpen("GAMEB.$C", 1, [&] { c.change(path); });
        const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "GAME?.$C"}, options);
        SKIP_WITHOUT_PTRACE(result);
        ASSERT_TRUE(result.intervened);
        EXPECT_EQ(result.out, Banner + creating("arch    ") +
                                  storedLine("GAMEA   ", 'C', "\b\b99") +
                                  "Warning: can't open file GAMEB.$C\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(entryNames(dir, "arch"), std::vector<std::string>{"GAMEA   "});
        EXPECT_TRUE(leftovers(dir.files()).empty());
    }
}

// A write lease held by another process makes the file impossible to open for anyone, root
// included, without the open blocking: the root-proof kind of "unreadable".
TEST(ChangingInputs, FileLockedAgainstReadingBetweenSearchAndOpen) {
    TempDir dir;
    dir.writeAll({{"GAMEA.$C", GameA}, {"GAMEB.$C", GameB}});
    std::unique_ptr<WriteLease> lease;
    ChildOptions options;
    options.intervention =
        atOpen("GAMEB.$C", 1, [&] { lease = std::make_unique<WriteLease>(dir.at("GAMEB.$C")); });
    const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "GAME?.$C"}, options);
    SKIP_WITHOUT_PTRACE(result);
    ASSERT_TRUE(result.intervened);
    const bool held = lease->held();
    lease.reset(); // reading the files below would wait for it
    if (!held) GTEST_SKIP() << "this file system takes no leases";
    EXPECT_EQ(result.out, Banner + creating("arch    ") + storedLine("GAMEA   ", 'C', "\b\b99") +
                              "Warning: can't open file GAMEB.$C\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(entryNames(dir, "arch"), std::vector<std::string>{"GAMEA   "});
}

// The file is cut short after its size was taken: the read that reaches past the new end comes
// up short, and the whole file, every piece already added included, stays out of the archive.
TEST(ChangingInputs, FileThatShrinksAfterItsSizeWasTaken) {
    struct Case {
        const char* what;
        std::string name, bytes;
        std::vector<std::string> args;
        int read;          // the read of the file during which it shrinks
        std::string added; // the lines of what was added of the file before
    };
    const std::string plain = noiseBytes(3 * 1000, 3);
    const Case cases[] = {
        {"Hobeta file, before its data", "GAMEB.$C", GameB, {"arch", "GAME?.$C"}, 2, ""},
        {"plain file, before its second piece",
         "NOISE",
         plain,
         {"-split", "1000", "arch", "GAMEA.$C", "NOISE"},
         3, // the look for a Hobeta header, then one read per piece
         storedLine("NOISE   ", 'C', "\b\b99")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll({{"GAMEA.$C", GameA}, {c.name, c.bytes}});
        const FileMap before = dir.files();
        const std::string path = dir.at(c.name);
        ChildOptions options;
        options.intervention =
            atRead(c.name, c.read, [&] { ASSERT_EQ(::truncate(path.c_str(), 1500), 0); });
        const ChildResult result = runChild(vorlakBinary(), dir, c.args, options);
        SKIP_WITHOUT_PTRACE(result);
        ASSERT_TRUE(result.intervened);
        EXPECT_EQ(result.out, Banner + creating("arch    ") +
                                  storedLine("GAMEA   ", 'C', "\b\b99") + c.added + ReadError);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(entryNames(dir, "arch"), std::vector<std::string>{"GAMEA   "});
    }
}

// When the only input goes away, nothing is added and the existing archive is not touched.
TEST(ChangingInputs, OnlyInputGoneLeavesTheArchiveAlone) {
    TempDir dir;
    dir.writeAll(archiveFiles("arch", "KEPT", storedEntry("OLD", noiseBytes(500, 4))));
    dir.write("GAMEB.$C", GameB);
    ChildOptions options;
    options.intervention = atOpen("GAMEB.$C", 1, [&] { ::unlink(dir.at("GAMEB.$C").c_str()); });
    const FileMap archive = archiveFiles("arch", "KEPT", storedEntry("OLD", noiseBytes(500, 4)));
    const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "*.$C"}, options);
    SKIP_WITHOUT_PTRACE(result);
    ASSERT_TRUE(result.intervened);
    EXPECT_EQ(result.out, Banner + "\nSearching Vorlak archive: KEPT    \n\n" +
                              "Warning: can't open file GAMEB.$C\n\nError: nothing to do!\n");
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(differences(dir.files(), archive), "");
}

// Volumes cut short after the loader checked their size and header: the data that the size
// promised never arrive. The load must fail with the volume's name, and nothing be written:
// not the cut archive, not a new one, no temporary file.
struct CutVolume {
    const char* what;
    std::string volume; // the file cut
    int read;           // the read of that file during which it is cut
};

const std::string SeriesContent = storedEntriesOfSize(70000, 11);

std::vector<CutVolume> cutVolumes() {
    return {
        {"one file, before its header", "arch.$V", 1},
        {"one file, before the first entry header", "arch.$V", 2},
        {"one file, before the first entry's data", "arch.$V", 3},
        {"series, before the header of volume 1", "arch.$V1", 1},
        {"series, before the data of volume 1", "arch.$V1", 2},
    };
}

FileMap archiveFor(const CutVolume& c) {
    return c.volume == "arch.$V" ? archiveFiles("arch", "CUT", storedEntriesOfSize(3000, 12))
                                 : archiveFiles("arch", "CUT", SeriesContent);
}

TEST(ChangingVolumes, VolumeCutShortBetweenValidationAndReading) {
    for (const CutVolume& c : cutVolumes()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(archiveFor(c));
        dir.write("GAMEA.$C", GameA);
        FileMap expected;
        ChildOptions options;
        options.intervention = atRead(c.volume, c.read, [&] {
            ASSERT_EQ(::truncate(dir.at(c.volume).c_str(), 17 + 256), 0);
            expected = dir.files();
        });
        const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "GAMEA.$C"}, options);
        SKIP_WITHOUT_PTRACE(result);
        ASSERT_TRUE(result.intervened);
        EXPECT_EQ(result.out, Banner + "\nSearching Vorlak archive: CUT     \n\n" +
                                  "\nError: invalid Hobeta file " + c.volume + "\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(differences(dir.files(), expected), "");
    }
}

TEST(ChangingVolumes, UnvorlakStopsAtAVolumeCutShort) {
    for (const CutVolume& c : cutVolumes()) {
        // unvorlak reads a file in two reads, its header and then all of its data.
        if (c.read > 2) continue;
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeAll(archiveFor(c));
        FileMap expected;
        ChildOptions options;
        options.intervention = atRead(c.volume, c.read, [&] {
            ASSERT_EQ(::truncate(dir.at(c.volume).c_str(), 17 + 256), 0);
            expected = dir.files();
        });
        const ChildResult result = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
        SKIP_WITHOUT_PTRACE(result);
        ASSERT_TRUE(result.intervened);
        EXPECT_NE(result.err.find("\nError: invalid Hobeta file " + c.volume + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(differences(dir.files(), expected), "")
            << "nothing may be extracted from a failed load";
    }
}

} // namespace
} // namespace vorlak::test

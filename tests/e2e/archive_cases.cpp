// Loading and writing archives through the real binary: the message and exit status of every
// load error with the volume it names, volumes that are no regular files, and a write that the
// disk cuts short, which must leave the old archive as it was.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "cli/banner.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;

// The name must come padded with blanks to eight characters, as the program prints it.
std::string searching(const std::string& name8) {
    return "\nSearching Vorlak archive: " + name8 + "\n\n";
}

// The files of a series holding content, 65280 bytes a volume.
FileMap series(const std::string& content) {
    FileMap files;
    // Stops once the content is used up, so a length that is an exact multiple of 65280 gets no
    // empty volume at the end, and empty content gives no file.
    for (std::size_t k = 0; k * 65280 < content.size(); ++k) {
        files["arch.$V" + std::to_string(k)] =
            volumeFile(k == 0 ? "SERIES" : "********", content.substr(k * 65280, 65280));
    }
    return files;
}

// A file to add: 300 data bytes, which take 2 sectors of 256.
const FileMap Input = {{"GAME.$C", hobetaFile("GAME", 'C', 32768, 300, 2, noiseBytes(300, 1))}};

FileMap with(FileMap files) {
    files.insert(Input.begin(), Input.end());
    return files;
}

TEST(ArchiveLoading, EveryLoadErrorWithItsVolume) {
    // The entries take 65322 and 4678 bytes, 70000 together. The first runs 42 bytes into volume
    // 1, so the loader needs that volume in the middle of an entry.
    const std::string crossing = entryBytes(noiseBytes(65300, 2)) + entryBytes(noiseBytes(4656, 3));
    // Ten volumes whose last entry starts 100 bytes before the end of volume 9 and goes on.
    std::string pastNine;
    while (pastNine.size() + 22 + 65000 <= 652700) pastNine += entryBytes(noiseBytes(65000, 4));
    // The loop leaves ten entries of 65022 bytes, 650220 in all. An entry of 2480 brings that to
    // 652700, and the last one takes 522 bytes, of which the cut at 652800 keeps 100.
    pastNine +=
        entryBytes(noiseBytes(652700 - pastNine.size() - 22, 5)) + entryBytes(noiseBytes(500, 6));
    FileMap missingVolume = series(crossing);
    missingVolume.erase("arch.$V1");
    FileMap tenVolumes = series(pastNine.substr(0, 652800));
    FileMap wrongSecond = series(crossing);
    wrongSecond["arch.$V1"] = volumeFile("X*******", crossing.substr(65280)); // not eight asterisks
    const std::string abc = entryBytes("abc");
    // The type and the two bytes after it spell "CRK" where an archive has "VRK", so only the
    // first letter of the mark is wrong. The length 25 is 22 + 3.
    const std::string noMark = hobetaFile("ONE", 'C', 'R' | ('K' << 8), 25, 1, abc); // type C

    struct Row {
        const char* name;
        FileMap archive;
        std::string out;
        int status;
    };
    // Errors found in the first header come without the "Searching" line; the later ones follow
    // it, as the archive's name is known by then. The entry cut short has 25 of its 28 bytes.
    const Row rows[] = {
        {"wrong size",
         {{"arch.$V", volumeFile("ONE", entryBytes("abc")) + "x"}},
         "\nError: invalid Hobeta file arch.$V\n",
         2},
        {"ends inside an entry",
         {{"arch.$V", volumeFile("ONE", entryBytes("abcdef").substr(0, 25))}},
         searching("ONE     ") + "\nError: unexpected archive end\n",
         3},
        {"missing volume", missingVolume,
         searching("SERIES  ") + "\nError: probably missing volume arch.$V1\n", 4},
        {"past volume 9", tenVolumes,
         searching("SERIES  ") + "\nError: too long archive (10 volumes max!)\n", 5},
        {"no mark", {{"arch.$V", noMark}}, "\nError: arch.$V isn't a Vorlak archive!\n", 6},
        {"volume 1 without asterisks", wrongSecond,
         searching("SERIES  ") + "\nError: arch.$V1 isn't a Vorlak archive!\n", 6},
    };
    for (const Row& row : rows) {
        CliCase c;
        c.name = row.name;
        c.before = with(row.archive);
        // Typed with a digit that no row has a file for: the messages must still name the file
        // really concerned, such as arch.$V or arch.$V1.
        c.args = {"arch.$V7"};
        c.out = Banner + row.out;
        c.status = row.status;
        c.unchanged = true;
        expectCase(c);
    }
}

TEST(ArchiveLoading, VolumeThatIsNoRegularFile) {
    for (const char* kind : {"directory", "fifo"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        dir.writeAll(Input);
        const std::string path = dir.at("arch.$V");
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
        // open would hang the test instead of failing.
        ASSERT_EQ(kind[0] == 'd' ? ::mkdir(path.c_str(), 0755) : ::mkfifo(path.c_str(), 0644), 0);
        const RunResult result = runVorlak(dir, {"arch"});
        EXPECT_EQ(result.out, Banner + "\nError: can't open archive arch.$V\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(dir.files(), Input);
    }
}

// The shell sets the file-size limit (in blocks of 512 bytes) and ignores SIGXFSZ for vorlak.
RunResult runWithFileSizeLimit(const TempDir& dir, unsigned blocks,
                               const std::vector<std::string>& args) {
    // With SIGXFSZ ignored, which exec passes on, a write past the limit returns an error instead
    // of killing the program. The && keeps vorlak from running without the limit.
    std::string command = "ulimit -f " + std::to_string(blocks) + " && trap '' XFSZ && exec \"$0\"";
    // Arguments are passed as quoted positions and not pasted into the command, or the shell would
    // expand the $C in GAME.$C. The binary's path, first after the command, becomes $0.
    for (std::size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> shellArgs = {"-c", command, vorlakBinary()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return runBinary("/bin/sh", dir, shellArgs);
}

TEST(ArchiveWriting, WriteCutShortLeavesTheOldArchive) {
    const std::string crossing = entryBytes(noiseBytes(65300, 7)) + entryBytes(noiseBytes(4656, 8));
    const std::string fewBytes = entryBytes(noiseBytes(1000, 9));
    struct Row {
        const char* name;
        FileMap archive;
        unsigned blocks;
        const char* failing;
    };
    // Two blocks are 1024 bytes, less than the 17 + 1024 of the old file alone, and 64 are 32768,
    // about half of volume 0. In the last row the old content is 65200 bytes, 80 short of a
    // volume, so the added file forces a series.
    const Row rows[] = {
        {"one file", {{"arch.$V", volumeFile("ONE", fewBytes)}}, 2, "arch.$V"},
        {"series", series(crossing), 64, "arch.$V0"},
        {"one file growing into a series",
         {{"arch.$V", volumeFile("ONE", entryBytes(noiseBytes(65178, 10)))}},
         4,
         "arch.$V0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const FileMap before = with(row.archive);
        dir.writeAll(before);
        const RunResult result = runWithFileSizeLimit(dir, row.blocks, {"arch", "GAME.$C"});
        const std::string message =
            std::string("\nFatal Error writing ") + row.failing + " (disk is fool?)\n";
        // Only the end of the output is compared, as progress text comes before it. The size check
        // keeps the subtraction below from wrapping around.
        ASSERT_GE(result.out.size(), message.size());
        EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(dir.files() == before) << "the old archive or the input changed";
    }
}

// What stands at the name B.$V0 beside a one-file archive B.$V goes when B.$V is written: the
// name itself, never what a link there leads to. A directory stays.
TEST(ArchiveWriting, TheSeriesNameBesideAOneFileArchiveIsRemovedNotFollowed) {
    const std::string old = volumeFile("ONE", entryBytes(noiseBytes(1000, 11)));
    // 'f' link to a file, 'n' link to nowhere, 'l' link to a directory, 'p' FIFO, 's' socket,
    // 'd' directory
    for (const char kind : {'f', 'n', 'l', 'p', 's', 'd'}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        dir.writeAll(Input);
        dir.write("arch.$V", old);
        dir.write("important", "keep me");
        ASSERT_EQ(::mkdir(dir.at("elsewhere").c_str(), 0755), 0);
        const std::string other = dir.at("arch.$V0");
        switch (kind) {
        case 'f': ASSERT_EQ(::symlink("important", other.c_str()), 0); break;
        case 'n': ASSERT_EQ(::symlink("nowhere", other.c_str()), 0); break;
        case 'l': ASSERT_EQ(::symlink("elsewhere", other.c_str()), 0); break;
        case 'p': ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0); break;
        case 's': {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(other.size(), sizeof address.sun_path);
            other.copy(address.sun_path, other.size());
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
            break;
        }
        case 'd': ASSERT_EQ(::mkdir(other.c_str(), 0755), 0); break;
        }
        const RunResult result = runVorlak(dir, {"arch", "GAME.$C"});
        EXPECT_EQ(result.status, 0) << result.out;
        const FileMap files = dir.files();
        ASSERT_EQ(files.count("arch.$V"), 1u);
        EXPECT_NE(files.at("arch.$V"), old);
        EXPECT_EQ(files.at("important"), "keep me");
        struct stat info {};
        EXPECT_EQ(::lstat(other.c_str(), &info) == 0, kind == 'd');
        EXPECT_EQ(::stat(dir.at("elsewhere").c_str(), &info), 0);
    }
}

} // namespace
} // namespace vorlak::test

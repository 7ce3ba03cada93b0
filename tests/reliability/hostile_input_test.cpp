// Hostile names and sizes: input files whose names hold control bytes, path separators of
// other hosts and dots; paths at the host's limit; patterns that match thousands of files; an
// archive of ten full volumes being extended.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/banner.h"
#include "reliability/child_run.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;

std::multiset<std::string> contents(const FileMap& files, const std::string& directory) {
    std::multiset<std::string> found;
    for (const auto& [name, bytes] : files) {
        if (name.rfind(directory, 0) == 0) found.insert(bytes);
    }
    return found;
}

// Plain files named with control bytes, '\' and ':' (separators elsewhere, plain bytes here),
// leading dashes and dots go in, and come out again under safe names inside the target.
TEST(HostileNames, InputNamesComeBackOutSafely) {
    const std::vector<std::string> names = {std::string("\x01\x1b[2J\x7f.t"),
                                            "a\\b:c.d",
                                            "...",
                                            "..x",
                                            "-name",
                                            "new\nline",
                                            "\xe9t\xe9.\xff",
                                            " .b",
                                            "*?[.c",
                                            "\x9b"
                                            "2J"};
    TempDir dir;
    FileMap inputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        inputs["in/" + names[i]] = noiseBytes(100 + i, static_cast<std::uint32_t>(i));
    }
    dir.writeAll(inputs);
    // Names that begin with a dot are matched only by a pattern with a literal dot.
    const RunResult made = runBinary(vorlakBinary(), dir, {"arch", "in/*", "in/.?*"});
    EXPECT_EQ(made.status, 0) << made.out;
    for (const char c : made.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 32 || byte == '\n' || byte == '\b') << "control byte " << int(byte);
    }
    EXPECT_EQ(parseEntries(archiveContent(dir.files(), "arch")).size(), names.size());

    const RunResult tested = runBinary(unvorlakBinary(), dir, {"-t", "arch"});
    EXPECT_EQ(tested.status, 0) << tested.out;
    const RunResult extracted = runBinary(unvorlakBinary(), dir, {"-r", "-d", "out", "arch"});
    EXPECT_EQ(extracted.status, 0) << extracted.out;
    const FileMap after = dir.files();
    EXPECT_EQ(contents(after, "out/"), contents(inputs, "in/"));
    for (const auto& [name, bytes] : after) {
        if (name.rfind("out/", 0) != 0) continue;
        const std::string file = name.substr(4);
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file, "..");
        for (const char c : file) EXPECT_TRUE(c > ' ' && c < 127) << name;
    }
}

// The bytes of the file at a relative path below dir, found one component at a time, so that
// paths longer than the host can open in one go are read too; "?" when there is none.
std::string readBelow(const TempDir& dir, const std::string& relative) {
    int at = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t begin = 0;
    for (std::size_t slash; at >= 0 && (slash = relative.find('/', begin)) != std::string::npos;
         begin = slash + 1) {
        const int next = ::openat(at, relative.substr(begin, slash - begin).c_str(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    if (at < 0) return "?";
    const int fd = ::openat(at, relative.c_str() + begin, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    if (fd < 0) return "?";
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Nested directories that bring a relative path to exactly `length` characters, ending in a
// file name of at least `minName` characters; returns the path.
std::string pathOfLength(const TempDir& dir, std::size_t length, std::size_t minName) {
    std::string path;
    while (length - path.size() > minName + 201) {
        path += std::string(200, 'd');
        EXPECT_EQ(::mkdir(dir.at(path).c_str(), 0755), 0);
        path += '/';
    }
    return path + std::string(length - path.size(), 'n');
}

// The longest archive name the host takes (with ".$V" and a digit it is one path of the
// largest size): created, then grown into a series, then read back by unvorlak.
TEST(LongPaths, ArchiveNameAtTheHostLimit) {
    const std::size_t limit = PATH_MAX - 1 - 4; // ".$V" and a volume digit still fit
    TempDir dir;
    const std::string typed = pathOfLength(dir, limit, 30);
    ASSERT_EQ(typed.size(), limit);
    const std::string game = hobetaFile("GAME", 'C', 0, 40000, 157, noiseBytes(40000, 1));
    dir.write("GAME.$C", game);
    RunResult r = runBinary(vorlakBinary(), dir, {typed, "GAME.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readBelow(dir, typed + ".$V").size(), 17u + 40192u);
    r = runBinary(vorlakBinary(), dir, {typed, "GAME.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readBelow(dir, typed + ".$V0").size(), 17u + 65280u);
    EXPECT_EQ(readBelow(dir, typed + ".$V1").size(), 17u + 256u * 58u);
    EXPECT_EQ(readBelow(dir, typed + ".$V"), "?");
    r = runBinary(unvorlakBinary(), dir, {"-t", typed});
    EXPECT_EQ(r.status, 0) << r.out;
    // One character more and the name no longer takes its suffixes: refused before any file.
    r = runBinary(vorlakBinary(), dir, {typed + "x", "GAME.$C"});
    EXPECT_EQ(r.out, Banner + "\nError: archive name too long\n");
    EXPECT_EQ(r.status, 255);
}

// A file name of the largest size a directory takes: the one-file archive fits, but its series
// would need one more character for the volume digit, so growing into one fails cleanly.
TEST(LongPaths, ArchiveFileNameAtTheComponentLimit) {
    TempDir dir;
    const std::string typed = std::string(NAME_MAX - 3, 'a'); // + ".$V"
    dir.write("SMALL.$C", hobetaFile("SMALL", 'C', 0, 1000, 4, noiseBytes(1000, 2)));
    dir.write("BIG.$C", hobetaFile("BIG", 'C', 0, 65280, 255, noiseBytes(65280, 3)));
    RunResult r = runBinary(vorlakBinary(), dir, {typed, "SMALL.$C"});
    ASSERT_EQ(r.status, 0) << r.out;
    const FileMap before = dir.files();
    r = runBinary(vorlakBinary(), dir, {typed, "BIG.$C"});
    EXPECT_EQ(r.status, 255);
    const std::string message = "\nFatal Error: Can't create/update " + typed + ".$V0\n";
    ASSERT_GE(r.out.size(), message.size());
    EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
    EXPECT_EQ(differences(dir.files(), before), "");
}

// unvorlak extracts into a directory of the longest path the host takes, so that the files
// in it have longer paths than the host can open in one go; a directory path one character
// longer cannot even be made, and says so.
TEST(LongPaths, ExtractionIntoADirectoryAtTheHostLimit) {
    TempDir dir;
    const std::string data = noiseBytes(700, 4);
    dir.writeAll(archiveFiles("arch", "ARCH", storedEntry("DEEP", data)));
    const std::string target = pathOfLength(dir, PATH_MAX - 1, 30);
    RunResult r = runBinary(unvorlakBinary(), dir, {"-d", target, "arch"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(readBelow(dir, target + "/DEEP.$C") == hobetaFile("DEEP", 'C', 0, 700, 3, data));
    r = runBinary(unvorlakBinary(), dir, {"-d", target + "x", "arch"});
    EXPECT_EQ(r.status, 13);
    EXPECT_NE(r.err.find("\nError: can't open directory "), std::string::npos);
    EXPECT_TRUE(r.err.ends_with(": File name too long\n")) << r.err;
}

// One pattern, thousands of files: each is added once, in the order of their names.
TEST(ManyFiles, PatternMatchingThousandsOfFiles) {
    TempDir dir;
    constexpr int Count = 5000;
    std::vector<std::string> expected;
    for (int i = Count - 1; i >= 0; --i) { // made in reverse, so the order comes from the search
        char name[16];
        std::snprintf(name, sizeof name, "F%05d", i);
        dir.write(std::string(name) + ".$C",
                  hobetaFile(name, 'C', 0, 20, 1, noiseBytes(20, static_cast<std::uint32_t>(i))));
        expected.insert(expected.begin(), std::string(name) + "  ");
    }
    const RunResult r = runBinary(vorlakBinary(), dir, {"arch", "*.$C"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> names;
    for (const EntryView& e : parseEntries(archiveContent(dir.files(), "arch"))) {
        names.push_back(e.name);
    }
    EXPECT_EQ(names, expected);
}

// More files than the image takes: it fills up exactly as far as whole files go, the warning
// comes once, and the ten volumes written read back entry for entry.
TEST(ManyFiles, MoreFilesThanTheImageTakes) {
    TempDir dir;
    constexpr int Count = 28500; // entries of 22 + 1 bytes: 28382 fit in 652800
    for (int i = 0; i < Count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%05d", i);
        const int fd = ::open(dir.at(name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name + 5, 1), 1);
        ::close(fd);
    }
    RunResult r = runBinary(vorlakBinary(), dir, {"arch", "p*"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nWarning: 10 volumes size limit exceeded\n"), std::string::npos);
    const FileMap files = dir.files();
    EXPECT_EQ(parseEntries(archiveContent(files, "arch")).size(), 652800u / 23);
    EXPECT_EQ(files.count("arch.$V9"), 1u);
    r = runBinary(unvorlakBinary(), dir, {"-tq", "arch"});
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
}

// Ten full volumes: nothing more fits, so nothing is written; an entry that fills the last
// bytes exactly is taken.
TEST(TenVolumes, FullArchiveBeingExtended) {
    const std::string full = storedEntriesOfSize(652800, 50);
    const std::string game = hobetaFile("GAME", 'C', 0, 300, 2, noiseBytes(300, 51));
    for (const char* typed : {"arch", "arch.$V7"}) {
        SCOPED_TRACE(typed);
        TempDir dir;
        dir.writeAll(archiveFiles("arch", "TEN", full));
        dir.write("GAME.$C", game);
        const FileMap before = dir.files();
        const RunResult r = runBinary(vorlakBinary(), dir, {typed, "GAME.$C"});
        const std::string line = storedLine("GAME    ", 'C', "\b\b99");
        EXPECT_EQ(r.out, Banner + "\nSearching Vorlak archive: TEN     \n\n" +
                             line.substr(0, line.size() - 8) + "\n" +
                             "\nWarning: 10 volumes size limit exceeded\n" +
                             "\nError: nothing to do!\n");
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(differences(dir.files(), before), "");
    }

    TempDir dir;
    const std::string data = noiseBytes(512, 52);
    dir.writeAll(archiveFiles("arch", "TEN", storedEntriesOfSize(652800 - 22 - 512, 53)));
    dir.write("GAME.$C", hobetaFile("GAME", 'C', 0, 512, 2, data));
    const RunResult r = runBinary(vorlakBinary(), dir, {"arch", "GAME.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    const FileMap files = dir.files();
    const std::vector<EntryView> entries = parseEntries(archiveContent(files, "arch"));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().data, data);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(files.at("arch.$V" + std::to_string(k)).size(), 17u + 65280u);
    }
}

// With its standard output closed, a program's first open takes descriptor 1, which its
// console output also goes to; nothing printed may land in a file it writes.
TEST(ClosedOutput, FilesAreTheSameAsWithAConsole) {
    auto run = [](const std::string& binary, const std::vector<std::string>& args, bool closed) {
        TempDir dir;
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "G%d", i);
            dir.write(
                std::string(name) + ".$C",
                hobetaFile(name, 'C', 0, 2000, 8, noiseBytes(2000, static_cast<std::uint32_t>(i))));
        }
        ChildOptions options;
        options.closeStandardOutput = closed;
        (void)runChild(vorlakBinary(), dir, {"arch", "*.$C"}, options);
        const ChildResult r = runChild(binary, dir, args, options);
        EXPECT_EQ(r.status, 0);
        return dir.files();
    };
    const std::vector<std::string> update = {"arch", "G1.$C", "G2.$C"};
    EXPECT_EQ(differences(run(vorlakBinary(), update, true), run(vorlakBinary(), update, false)),
              "");
    const std::vector<std::string> extract = {"-d", "out", "arch"};
    EXPECT_EQ(
        differences(run(unvorlakBinary(), extract, true), run(unvorlakBinary(), extract, false)),
        "");
}

} // namespace
} // namespace vorlak::test

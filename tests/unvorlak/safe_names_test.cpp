// Whatever an archive's names hold, extraction stays inside its target directory, never
// follows a link planted there, and never overwrites without -o.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "hand_archive.h"
#include "support/e2e.h"

namespace vorlak::test {
namespace {

// One archive entry: name8 fills the eight-byte name field, padded with blanks, and type supplies
// the character after the $.
struct Hostile {
    std::string name8;
    char type;
    std::string file; // what it is extracted as
};

// The order matters, because clashing names are numbered as they come: "elite" clashes with
// "ELITE" despite its case and gets ~2, the second "ELITE" gets ~3. Slashes, control bytes and
// 0xFF turn into _, trailing blanks go, and a leading dot gets _ in front, so ".." becomes "_.."
// before ".$C" is added. The literal is split after \x02 because a, b and c would otherwise be
// read as further hex digits.
const std::vector<Hostile> HostileNames = {
    {"../../x ", 'C', "_.._.._x.$C"},
    {"/etc/pas", 'C', "_etc_pas.$C"},
    {std::string("\x01\x02"
                 "abc\x7F\xFF ",
                 8),
     'C', "__abc__.$C"},
    {"        ", 'C', "_.$C"},
    {".hidden ", 'C', "_.hidden.$C"},
    {"..      ", 'C', "_...$C"},
    {"A       ", '/', "A.$_"},
    {"B       ", '\0', "B.$_"},
    {"ELITE   ", 'C', "ELITE.$C"},
    {"elite   ", 'C', "elite~2.$C"},
    {"ELITE   ", 'C', "ELITE~3.$C"},
};

// Each entry's data is the name it should be extracted under, so a file's content shows which
// entry it came from, even among the three ELITE entries.
std::string hostileArchive() {
    std::string content;
    for (const Hostile& h : HostileNames) {
        HandEntry e = plainEntry(h.name8, h.file);
        e.type = h.type;
        content += entryRecord(e);
    }
    return content;
}

TEST(UnvorlakSafeNames, HostileNamesStayInsideTheTarget) {
    for (const bool intoDirectory : {true, false}) {
        SCOPED_TRACE(intoDirectory ? "-d out/in" : "current directory");
        TempDir dir;
        const FileMap archive = archiveFiles("t", "HOSTILE", hostileArchive());
        dir.writeAll(archive);
        const std::string prefix = intoDirectory ? "out/in/" : "";
        RunResult r = intoDirectory ? runUnvorlak(dir, {"-q", "-d", "out/in", "t"})
                                    : runUnvorlak(dir, {"-q", "t"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        FileMap expected = archive;
        for (const Hostile& h : HostileNames) {
            // Comparing whole directory trees also catches strays: "../../x" taken literally from
            // out/in would land beside the archive.
            expected[prefix + h.file] =
                hobetaFile(h.name8, h.type, 0, static_cast<unsigned>(h.file.size()), 1, h.file);
        }
        EXPECT_EQ(dir.files(), expected);
    }
}

TEST(UnvorlakSafeNames, PlantedLinksAreNeverFollowed) {
    TempDir dir;
    dir.writeAll(archiveFiles("t", "HOSTILE", hostileArchive()));
    dir.write("victim", "precious");
    dir.write("out/keep", "");
    // The link resolves from out, so it leads to the victim file written above.
    ASSERT_EQ(::symlink("../victim", dir.at("out/ELITE.$C").c_str()), 0);
    // A dangling link must count as existing too; a check that follows links would find nothing
    // there and go on to write.
    ASSERT_EQ(::symlink("/nonexistent/dir/file", dir.at("out/_.$C").c_str()), 0);

    RunResult r = runUnvorlak(dir, {"-d", "out", "t", "ELITE.$C", "_.$C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning: _.$C exists, skipped (-o overwrites)\n" // archive order
                     "Warning: ELITE.$C exists, skipped (-o overwrites)\n");
    EXPECT_EQ(dir.read("victim"), "precious");

    // With -o the link itself is replaced by the file; what it pointed to is untouched.
    r = runUnvorlak(dir, {"-o", "-d", "out", "t", "ELITE.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("victim"), "precious");
    struct stat info;
    // lstat looks at the name itself, where stat would follow a surviving link and report a
    // regular file.
    ASSERT_EQ(::lstat(dir.at("out/ELITE.$C").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(dir.read("out/ELITE.$C"), hobetaFile("ELITE", 'C', 0, 8, 1, "ELITE.$C"));

    // A directory standing under the name cannot be replaced: an error, and no temporary left.
    ASSERT_EQ(::mkdir(dir.at("out/A.$_").c_str(), 0777), 0);
    r = runUnvorlak(dir, {"-o", "-q", "-d", "out", "t", "A.$_", "B.$_"});
    // A failed write sets the exit status, unlike a skipped file, but does not end the run: B.$_
    // is still extracted.
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: can't write A.$_: Is a directory\n");
    for (const auto& [name, bytes] : dir.files())
        EXPECT_EQ(name.find(".vorlak-"), std::string::npos);
    EXPECT_EQ(dir.files().count("out/B.$_"), 1u);
}

TEST(UnvorlakSafeNames, TargetThatIsNoDirectory) {
    TempDir dir;
    dir.writeAll(archiveFiles("t", "HOSTILE", hostileArchive()));
    dir.write("plain", "x");
    RunResult r = runUnvorlak(dir, {"-q", "-d", "plain", "t"});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError: can't open directory plain: Not a directory\n");
}

} // namespace
} // namespace vorlak::test

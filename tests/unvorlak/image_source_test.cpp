// Archives stored in .trd and .scl images: an image's only archive, one of two named after the
// image, a series carried on three images, and the checks that volume files get, naming the
// image and the file in it.
#include <gtest/gtest.h>

#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "text_count.h"

namespace vorlak::test {
namespace {

// The files of an archive as TR-DOS files: each Hobeta volume's header fields and data.
std::vector<DiskFile> diskFiles(const FileMap& volumes) {
    std::vector<DiskFile> files;
    for (const auto& [name, bytes] : volumes) { // B.$V, or B.$V0 .. B.$V9 in order
        DiskFile file;
        file.name = bytes.substr(0, 8);
        file.type = bytes[8];
        file.start = le16(bytes, 9);
        file.length = le16(bytes, 11);
        file.data = bytes.substr(17);
        files.push_back(file);
    }
    return files;
}

DiskFile plainFile(const std::string& name, const std::string& data) {
    return {name, 'C', 32768, static_cast<unsigned>(data.size()), data};
}

std::vector<DiskFile> operator+(std::vector<DiskFile> a, const std::vector<DiskFile>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The data of every entry of content, one after the other, as -p writes them.
std::string allData(const std::string& content) {
    std::string data;
    for (const EntryView& e : parseEntries(content)) data += e.data;
    return data;
}

TEST(UnvorlakImages, TheOnlyArchiveOfAnImage) {
    const std::string content = storedEntriesOfSize(3000, 1);
    const std::vector<DiskFile> files = std::vector<DiskFile>{plainFile("LOADER", "x")} +
                                        diskFiles(archiveFiles("g", "GAMES", content)) +
                                        std::vector<DiskFile>{plainFile("AFTER", "y")};
    for (const char* image : {"disk.trd", "DISK.SCL"}) {
        SCOPED_TRACE(image);
        TempDir dir;
        dir.write(image, std::string(image).ends_with("trd") ? trdImage(files) : sclImage(files));
        RunResult r = runBinary(unvorlakBinary(), dir, {"-t", image});
        EXPECT_EQ(r.out.find("\nSearching Vorlak archive: GAMES   \n\n"), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with("No errors in 1 tested entry.\n")) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        r = runBinary(unvorlakBinary(), dir, {"-p", image});
        EXPECT_EQ(r.out, allData(content));
        EXPECT_EQ(r.status, 0);
        // The image is the archive's file: -o does not write over it.
        const std::string before = dir.read(image);
        r = runBinary(unvorlakBinary(), dir, {"-o", "--trd", image, image});
        EXPECT_EQ(r.err, "\nError: " + std::string(image) +
                             " is a file of the archive being read; not replaced\n");
        EXPECT_EQ(r.status, 13);
        EXPECT_EQ(dir.read(image), before);
    }
}

TEST(UnvorlakImages, ImageWithTwoArchivesIsAskedWhich) {
    const std::string games = storedEntriesOfSize(2000, 2);
    const std::string tools = storedEntriesOfSize(70000, 3); // a series of two volumes
    TempDir dir;
    dir.write("two.trd", trdImage(diskFiles(archiveFiles("g", "GAMES", games)) +
                                  diskFiles(archiveFiles("t", "TOOLS", tools))));
    RunResult r = runBinary(unvorlakBinary(), dir, {"-l", "two.trd"});
    EXPECT_EQ(r.err, "\nError: two.trd holds 2 archives: GAMES, TOOLS; name one as "
                     "two.trd/NAME\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 10);

    // A doubled '/' after the image names the same archive, as it does for vorlak.
    for (const char* name : {"two.trd/TOOLS", "two.trd//TOOLS"}) {
        r = runBinary(unvorlakBinary(), dir, {"-p", name});
        EXPECT_EQ(r.out, allData(tools)) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 0) << name;
    }
    r = runBinary(unvorlakBinary(), dir, {"-t", "two.trd/GAMES.$V"});
    EXPECT_EQ(r.out.find("\nSearching Vorlak archive: GAMES   \n\n"), 0u) << r.out;
    EXPECT_EQ(r.status, 0);

    r = runBinary(unvorlakBinary(), dir, {"-t", "two.trd/NOPE"});
    EXPECT_EQ(r.err, "\nError: no archive NOPE in two.trd; it holds GAMES, TOOLS\n");
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(dir.files().size(), 1u); // nothing written
}

// The image and the archive's name in it are found in any case: one match is taken, several
// are named and nothing is guessed.
TEST(UnvorlakImages, NamesAreFoundInAnyCase) {
    const std::string games = storedEntriesOfSize(2000, 4);
    const std::string other = storedEntriesOfSize(1000, 5);
    TempDir dir;
    dir.write("d.scl", sclImage(diskFiles(archiveFiles("g", "GAMES", games))));
    for (const char* typed : {"d.scl/games", "D.SCL", "D.Scl//Games.$v"}) {
        const RunResult r = runBinary(unvorlakBinary(), dir, {"-p", typed});
        EXPECT_EQ(r.out, allData(games)) << typed;
        EXPECT_EQ(r.err, "") << typed;
        EXPECT_EQ(r.status, 0) << typed;
    }
    dir.write("two.trd", trdImage(diskFiles(archiveFiles("g", "GAMES", games)) +
                                  diskFiles(archiveFiles("o", "Games", other))));
    RunResult r = runBinary(unvorlakBinary(), dir, {"-l", "two.trd/games"});
    EXPECT_EQ(r.err, "\nError: no archive games in two.trd; these differ from it only in case: "
                     "GAMES, Games\n");
    EXPECT_EQ(r.status, 10);
    r = runBinary(unvorlakBinary(), dir, {"-p", "two.trd/Games"});
    EXPECT_EQ(r.out, allData(other));
    EXPECT_EQ(r.status, 0);
    dir.write("D.scl", dir.read("d.scl"));
    r = runBinary(unvorlakBinary(), dir, {"-l", "D.SCL/GAMES"});
    EXPECT_EQ(r.err,
              "\nError: no archive D.SCL/GAMES; these differ from it only in case: D.scl, d.scl\n");
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, "");
}

TEST(UnvorlakImages, SeriesOverThreeImages) {
    const std::string content = storedEntriesOfSize(4 * 65280 + 9000, 4);
    std::vector<DiskFile> volumes = diskFiles(archiveFiles("b", "BIG", content));
    ASSERT_EQ(volumes.size(), 5u);
    TempDir dir;
    dir.write("d1.trd", trdImage({plainFile("BOOT", "b"), volumes[0], volumes[1]}));
    dir.write("d2.scl", sclImage({volumes[2], volumes[3]}));
    dir.write("d3.trd", trdImage({volumes[4], plainFile("README", "r")}));

    RunResult r = runBinary(unvorlakBinary(), dir, {"-p", "d1.trd", "d2.scl", "d3.trd"});
    EXPECT_EQ(r.out, allData(content));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Every disk is found in any case, as the first one is.
    r = runBinary(unvorlakBinary(), dir, {"-p", "D1.TRD", "d2.SCL", "D3.trd"});
    EXPECT_EQ(r.out, allData(content));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    // Without the first disk, the later ones are read from their first whole entry on: the
    // rest of the entry volume 1 ended inside is skipped, every entry after it recovered.
    const std::vector<EntryView> entries = parseEntries(content);
    ASSERT_EQ(entries.size(), 5u);
    r = runBinary(unvorlakBinary(), dir, {"-t", "d2.scl", "d3.trd"});
    EXPECT_EQ(r.err, "Warning: volume 0 is missing: d2.scl begins with later volumes of a series "
                     "(numbered here from 1)\n"
                     "Warning: d2.scl/********.$V (volume 1): 44 bytes at offset 17 skipped: no "
                     "whole entry in them\n");
    EXPECT_EQ(r.out, "\nSearching Vorlak archive: d2      \n\n"
                     "    testing: ?                  lost in volume 1: 44 bytes hold no whole "
                     "entry\n"
                     "    testing: PART2.$C           OK\n"
                     "    testing: PART3.$C           OK\n"
                     "    testing: PART4.$C           OK\n"
                     "0 of 3 tested entries failed; 44 bytes hold no whole entry; the entries of "
                     "1 missing volume are lost.\n");
    EXPECT_EQ(r.status, 12);
    r = runBinary(unvorlakBinary(), dir, {"-p", "d2.scl/BIG", "d3.trd"});
    EXPECT_EQ(r.out, entries[2].data + entries[3].data + entries[4].data);
    EXPECT_EQ(r.status, 12);
    // The listing's heading names the images read.
    r = runBinary(unvorlakBinary(), dir, {"-l", "d2.scl/BIG", "d3.trd"});
    EXPECT_EQ(r.out.find("\nSearching Vorlak archive: BIG     \n\n"
                         "Archive: d2.scl to d3.trd (2 images), internal name \"BIG\"\n"),
              0u)
        << r.out;
    // The lost first disk may be named too: it is named as lost, the rest read as above; the
    // heading names the images the volumes came from.
    r = runBinary(unvorlakBinary(), dir, {"-l", "lost.trd", "d2.scl", "d3.trd"});
    EXPECT_EQ(r.err, "Warning: lost.trd can't be read: no such image file: its volumes are "
                     "lost\n"
                     "Warning: volume 0 is missing: d2.scl begins with later volumes of a series "
                     "(numbered here from 1)\n"
                     "Warning: d2.scl/********.$V (volume 1): 44 bytes at offset 17 skipped: no "
                     "whole entry in them\n");
    EXPECT_NE(r.out.find("Archive: d2.scl to d3.trd (2 images), internal name \"d2\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nLost: 44 bytes in volume 1 that hold no whole entry\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 12);
    // With none of the disks there, there is no archive.
    r = runBinary(unvorlakBinary(), dir, {"-l", "lost.trd", "lost2.trd"});
    EXPECT_EQ(r.err.find("\nError: no archive lost.trd"), 0u) << r.err;
    EXPECT_EQ(r.status, 10);

    // An image alone with neither an archive nor a later volume holds nothing to read.
    dir.write("plain.trd", trdImage({plainFile("BOOT", "b")}));
    r = runBinary(unvorlakBinary(), dir, {"-t", "plain.trd"});
    EXPECT_EQ(r.err, "\nError: no archive in plain.trd\n");
    EXPECT_EQ(r.status, 10);

    // A disk in the middle that is not there, or is no image: its volumes are lost, and the
    // walk goes on with the next disk; a name ending in .trd or .scl is never an entry's.
    dir.write("junk.scl", "SINCLAIX" + std::string(20, '\0'));
    for (const char* middle : {"gone.scl", "junk.scl"}) {
        SCOPED_TRACE(middle);
        r = runBinary(unvorlakBinary(), dir, {"-t", "d1.trd", middle, "d3.trd"});
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_TRUE(first.starts_with("Warning: " + std::string(middle) + " can't be read: "))
            << r.err;
        EXPECT_TRUE(first.ends_with(": its volumes are lost (numbered here as volume 2)")) << r.err;
        EXPECT_NE(r.out.find("    testing: PART0.$C           OK\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("    testing: PART4.$C           OK\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" lost in volume 2 (missing)\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 12);
    }

    // Names after the images are names of entries, as ever.
    r = runBinary(unvorlakBinary(), dir, {"-t", "d1.trd", "d2.scl", "d3.trd", "PART0.$C"});
    EXPECT_TRUE(r.out.ends_with("No errors in 1 tested entry.\n")) << r.out;
    EXPECT_EQ(r.status, 0);

    // Without the last image the series is cut; what lies in the first two is all read.
    r = runBinary(unvorlakBinary(), dir, {"-t", "d1.trd", "d2.scl"});
    EXPECT_NE(r.err.find("which is not found\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(" OK\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 12);
}

// The checks of volume files apply to the files in an image; the messages name both.
TEST(UnvorlakImages, DamagedVolumeInAnImageIsNamedWithTheImage) {
    const std::string content = storedEntriesOfSize(70000, 5);
    std::vector<DiskFile> volumes = diskFiles(archiveFiles("b", "BIG", content));
    ASSERT_EQ(volumes.size(), 2u);
    volumes[1].start = 'R' | ('X' << 8); // the mark damaged: no longer one of the series
    volumes[1].length = 1;               // and the entry ends past its length
    TempDir dir;
    dir.write("d.trd", trdImage(volumes));
    RunResult r = runBinary(unvorlakBinary(), dir, {"-t", "d.trd"});
    EXPECT_NE(r.err.find("which is not found\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 12);

    volumes = diskFiles(archiveFiles("b", "BIG", content));
    volumes[1].length = 60000; // more than the volume's sectors hold
    dir.write("d.trd", trdImage(volumes));
    r = runBinary(unvorlakBinary(), dir, {"-t", "d.trd"});
    EXPECT_NE(r.err.find("Warning: d.trd/********.$V (volume 1): length field 60000 does not "
                         "fit 19 sectors"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 12);

    // A .scl whose sum is wrong still has a whole catalogue: its archive is read, with a warning.
    std::string scl = sclImage(diskFiles(archiveFiles("b", "BIG", content)));
    scl[scl.size() - 1] ^= 1;
    dir.write("sum.scl", scl);
    r = runBinary(unvorlakBinary(), dir, {"-d", "out", "sum.scl"});
    EXPECT_EQ(r.err.find("Warning: sum.scl: "), 0u) << r.err;
    EXPECT_EQ(count(r.out, " extracting: "), parseEntries(content).size()) << r.out;
    EXPECT_EQ(r.status, 12);

    // An image that is no image is named with what is wrong with it.
    dir.write("bad.scl", "SINCLAIX" + std::string(20, '\0'));
    r = runBinary(unvorlakBinary(), dir, {"-l", "bad.scl"});
    EXPECT_EQ(r.err.find("\nError: can't open archive bad.scl: "), 0u) << r.err;
    EXPECT_EQ(r.status, 1);
}

} // namespace
} // namespace vorlak::test

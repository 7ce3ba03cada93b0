// unvorlak on disk images that hold no archive: their own files listed, extracted as the same
// Hobeta files vorlak takes from them, written out and shown.
#include <gtest/gtest.h>

#include <string>

#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

// A BASIC program: "10 CLS", "20 GO TO 10", then the variables (a = 5), 0x80, 0xAA, line 10.
const std::string Program =
    std::string("\x00\x0A\x02\x00\xFB\x0D", 6) + std::string("\x00\x14\x08\x00\xEC"
                                                             "10\x0E\x00\x00\x0A\x00\x00\x0D",
                                                             12);
// These 7 bytes are counted in the catalogue's start field of the BASIC file, and the listing made
// by --show reports the same number.
const std::string Variables = std::string("\x61\x00\x00\x05\x00\x00\x80", 7);
// The 0x80 0xAA mark and the line number, low byte first, lie behind the variables and are in
// neither catalogue number: 18 bytes of program and 7 of variables give 25, yet the data is 29
// bytes long.
const std::string BasicData = Program + Variables + std::string("\x80\xAA\x0A\x00", 4);

// The term i / 300 shifts the pattern as it goes on, so it does not simply repeat every 256 bytes
// and a misplaced sector shows up in a comparison.
std::string screenBytes() {
    std::string screen(6912, '\0');
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<char>(i * 7 + i / 300);
    return screen;
}

// The order matters: the expected track and sector numbers, the order of extraction and the order
// of piped data all follow from it.
const std::vector<DiskFile> Files = {
    {"boot", 'B', unsigned(Program.size() + Variables.size()), unsigned(Program.size()), BasicData},
    {"screen", 'C', 16384, 6912, screenBytes()},
    {"old", 'C', 0, 300, std::string(300, 'o'), 0, true}, // listed as _ld.$C: 0x01 replaced the o
    {"code", 'C', 32768, 5, "\x01\x02\x03\x04\x05"},
};

// The Hobeta files the image's files are, built here from their fields.
FileMap hobetaFiles() {
    // Deleted files are left out because extraction skips them. Sectors are rounded up, so the 29
    // bytes of boot take 1 and the 6912 bytes of screen exactly 27.
    FileMap files;
    for (const DiskFile& f : Files) {
        if (f.deleted) continue;
        const unsigned sectors = unsigned((f.data.size() + 255) / 256);
        files[f.name + ".$" + f.type] =
            hobetaFile(f.name, f.type, f.start, f.length, sectors, f.data);
    }
    return files;
}

// Both images land in a fresh temporary directory. Only the TRD image gets the deleted file; the
// SCL image is built from the live ones, so the two differ in sectors used.
struct Disks {
    TempDir dir;
    Disks() {
        dir.write("disk.trd", trdImage(Files, "MYDISK"));
        std::vector<DiskFile> live;
        for (const DiskFile& f : Files) {
            if (!f.deleted) live.push_back(f);
        }
        dir.write("disk.scl", sclImage(live));
    }
};

TEST(UnvorlakPlainDisk, ListsTheCatalogue) {
    Disks d;
    RunResult r = runUnvorlak(d.dir, {"-l", "disk.trd"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Positions follow from the sizes at 16 sectors a track: screen starts at 1/1 and takes 27
    // sectors, so the next file is at sector 28 of the disk, which is 2/12. The deleted file still
    // occupies its 2 sectors, hence 31 used of 2544 and 2513 free.
    EXPECT_EQ(r.out, "Disk: disk.trd, no archive on it: its own TR-DOS files, label \"MYDISK  \"\n"
                     "Start Length Sec Trk/Sc         File\n"
                     "----- ------ --- ------ ------- ------------------\n"
                     "   25     18   1    1/0         boot.$B\n"
                     "16384   6912  27    1/1         screen.$C\n"
                     "    0    300   2   2/12 deleted _ld.$C\n"
                     "32768      5   1   2/14         code.$C\n"
                     "             ---                ------------------\n"
                     "4 files (1 deleted), 31 sectors; the disk has 2513 sectors free\n");
    r = runUnvorlak(d.dir, {"-l", "disk.scl", "*.$C", "-x", "code*"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The totals count only the selected file, but the free space is that of the whole image: 2544
    // less the 29 sectors of the three live files.
    EXPECT_EQ(r.out, "Disk: disk.scl, no archive on it: its own TR-DOS files\n"
                     "Start Length Sec                File\n"
                     "----- ------ ---        ------- ------------------\n"
                     "16384   6912  27                screen.$C\n"
                     "             ---                ------------------\n"
                     "1 file, 27 sectors; the disk has 2515 sectors free (as an 80-track disk)\n");
}

// What unvorlak extracts from a plain image equals what vorlak packs from it, unpacked again,
// and the Hobeta files built here.
TEST(UnvorlakPlainDisk, ExtractsWhatVorlakTakesFromTheImage) {
    for (const char* image : {"disk.trd", "disk.scl"}) {
        SCOPED_TRACE(image);
        // Made anew for each image, so files extracted in the first round cannot hide ones missing
        // in the second.
        Disks d;
        RunResult r = runVorlak(d.dir, {"packed", std::string(image) + "/*"});
        ASSERT_EQ(r.status, 0) << r.out;
        r = runUnvorlak(d.dir, {"-q", "-d", "from-archive", "packed"});
        ASSERT_EQ(r.status, 0) << r.err;
        r = runUnvorlak(d.dir, {"-d", "from-disk", image});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, " extracting: boot.$B\n extracting: screen.$C\n extracting: code.$C\n");
        const FileMap all = d.dir.files();
        FileMap fromDisk, fromArchive;
        // The cut lengths, 10 and 13, are those of the directory names with their slash; what
        // remains is the bare file name, so the maps can be compared with each other and with the
        // one built from the fields.
        for (const auto& [path, bytes] : all) {
            if (path.starts_with("from-disk/")) fromDisk[path.substr(10)] = bytes;
            if (path.starts_with("from-archive/")) fromArchive[path.substr(13)] = bytes;
        }
        EXPECT_EQ(differences(fromDisk, hobetaFiles()), "");
        EXPECT_EQ(differences(fromDisk, fromArchive), "");
    }
}

TEST(UnvorlakPlainDisk, RawDataNamesAndRefusals) {
    Disks d;
    // Piped data comes in the order of the disk, not of the arguments: boot is printed before code
    // although it is named last. Raw boot.B holds all 29 bytes, with variables and autostart mark,
    // and no filling up to a sector. One name without a match gives status 11 even when another
    // name did produce output.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        int status;
        FileMap made;
    } cases[] = {
        {"raw files",
         {"-q", "-r", "disk.trd", "code*", "boot*"},
         "",
         0,
         {{"boot.B", BasicData}, {"code.C", "\x01\x02\x03\x04\x05"}}},
        {"data to standard output",
         {"-p", "disk.scl", "code.$C", "boot.$B"},
         BasicData + "\x01\x02\x03\x04\x05",
         0,
         {}},
        {"a deleted file is not extracted", {"-q", "disk.trd", "old.$C"}, "", 11, {}},
        {"a name matching nothing",
         {"-q", "-p", "disk.trd", "nothing*", "code*"},
         "\x01\x02\x03\x04\x05",
         11,
         {}},
        {"an empty disk",
         {"-l", "empty.trd"},
         "Disk: empty.trd, no archive on it: its own TR-DOS files, label \"EMPTY   \"\n"
         "Start Length Sec Trk/Sc         File\n"
         "----- ------ --- ------ ------- ------------------\n"
         "             ---                ------------------\n"
         "0 files, 0 sectors; the disk has 2544 sectors free\n",
         0,
         {}},
        {"nothing to extract from an empty disk", {"-q", "empty.trd"}, "", 11, {}},
        {"no archive to test", {"-t", "disk.trd"}, "", 10, {}},
        {"no archive to copy", {"--scl", "copy.scl", "disk.trd"}, "", 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disks fresh;
        fresh.dir.write("empty.trd", trdImage({}, "EMPTY"));
        const RunResult r = runUnvorlak(fresh.dir, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The images are expected back unchanged beside the files made, so a run that altered its
        // input or left a stray file, such as copy.scl after a refusal, fails here.
        FileMap expected = c.made;
        expected["disk.trd"] = fresh.dir.read("disk.trd");
        expected["disk.scl"] = fresh.dir.read("disk.scl");
        expected["empty.trd"] = fresh.dir.read("empty.trd");
        expectFiles(fresh.dir, expected);
    }
    // The table prints standard error only when a status is wrong, so the text of the refusal is
    // checked once here.
    const RunResult r = runUnvorlak(d.dir, {"-t", "disk.trd"});
    EXPECT_EQ(r.err, "\nError: no archive in disk.trd\n");
}

// --show on the plain image and on an archive of the same files: the same picture and listing.
TEST(UnvorlakShow, PicturesAndListingsFromDisksAndArchives) {
    Disks d;
    const std::string listing = "# boot.$B, autostart line 10, 7 bytes of variables\n"
                                "   10 CLS \n"
                                "   20 GO TO 10\n";
    RunResult r = runUnvorlak(d.dir, {"--show", "-d", "pictures", "disk.trd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, listing + "    picture: screen.png\n");
    // Kept as the reference for the later runs, which have to produce the same bytes.
    const std::string png = d.dir.read("pictures/screen.png");
    // On failure only the size is printed, not the binary picture.
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1A\n")) << png.size();

    // An existing picture stays, unless -o; a file that is no screen or program is named.
    r = runUnvorlak(d.dir, {"--show", "-q", "-d", "pictures", "disk.trd", "s*", "code.$C"});
    // Skipping an existing picture is no failure, and a file that cannot be shown only costs a
    // warning here because a screen was selected too. The warnings appear in spite of -q, which
    // silences standard output alone.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Warning: screen.png exists, skipped (-o overwrites)\n"
                     "Warning: code.$C is neither a screen nor a BASIC program, not shown\n");
    // Replaced by a dummy first; otherwise a run that ignored -o would leave the right picture and
    // pass.
    d.dir.write("pictures/screen.png", "old");
    r = runUnvorlak(d.dir, {"--show", "-o", "-d", "pictures", "disk.trd", "screen.$C"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(d.dir.read("pictures/screen.png"), png);

    ASSERT_EQ(runVorlak(d.dir, {"packed", "disk.trd/*"}).status, 0);
    r = runUnvorlak(d.dir, {"--show", "-d", "from-archive", "packed"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the end is compared, since a run on an archive may print a heading before the same
    // listing.
    EXPECT_TRUE(r.out.ends_with(listing + "    picture: screen.png\n")) << r.out;
    EXPECT_EQ(d.dir.read("from-archive/screen.png"), png);

    r = runUnvorlak(d.dir, {"--show", "disk.trd", "code.$C"});
    // Nothing selected can be shown, so this time the status is 11 and a second warning says so.
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.err, "Warning: code.$C is neither a screen nor a BASIC program, not shown\n"
                     "Warning: no screen or BASIC program selected\n");
}

} // namespace
} // namespace vorlak::test

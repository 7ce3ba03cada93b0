// vorlak -boot end to end: the boot program and the unpacker written beside an archive in a
// .trd and an .scl, read back with the test's own catalogue parser; a disk's own boot kept;
// refreshes that move nothing; the .scl against an independent converter; the archive still
// tested by unvorlak; and the runs that write nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "boot/boot_files.h"
#include "cli/banner.h"
#include "cli/usage.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

// Each test fills a temporary folder, runs vorlak in it and compares the printed text, the exit
// status and the bytes of the resulting disk image. imageFiles turns either image format into one
// list of ImageFile records, so the same checks serve .trd and .scl. Expected holds the boot
// program and unpacker as whole sectors, and expectOurFiles compares them with what the image
// contains. The later steps of the refresh test depend on the image left by the earlier ones, so
// their order matters.
const std::string Banner = BannerText;

// The cast keeps bytes from 0x80 up from turning into negative numbers, and at() throws on an
// image that is too short instead of reading past its end.
unsigned byteAt(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s.at(at));
}

// One live file of an image: name and type (9 bytes), the 14 catalogue bytes, its sectors.
struct ImageFile {
    std::string nameType;
    // Bytes 9-10 are the start, 11-12 the length, both low byte first, and byte 13 is the sector
    // count.
    std::string fields;
    // Stays 0 for an .scl, which stores no positions, so comparing positions means something only
    // for a .trd.
    unsigned position = 0; // .trd: track x 16 + sector
    // Whole sectors, so the bytes after the file's stated length are compared as well.
    std::string data;
};

std::vector<ImageFile> imageFiles(const std::string& image) {
    std::vector<ImageFile> files;
    if (image.starts_with("SINCLAIR")) {
        // The sectors begin right after the catalogue: with 4 files that is 9 + 14 * 4 = 65.
        std::size_t at = 9 + 14 * byteAt(image, 8);
        for (std::size_t i = 0; i < byteAt(image, 8); ++i) {
            const std::string fields = image.substr(9 + 14 * i, 14);
            files.push_back(
                {fields.substr(0, 9), fields, 0, image.substr(at, byteAt(fields, 13) * 256u)});
            // Files lie one behind the other in catalogue order, so a file's place is the sum of
            // the sizes before it. A wrong sector count would shift the files after it.
            at += byteAt(fields, 13) * 256u;
        }
        // After the loop, at points just past the last sector, where the four-byte sum over the
        // preceding bytes is stored. A mismatch fails the test but the files are still returned.
        EXPECT_EQ(le32(image, at), sclByteSum(image, at)) << "the .scl sum";
        return files;
    }
    // A zero first byte ends the catalogue early; otherwise it stops after 128 entries of 16
    // bytes.
    for (std::size_t i = 0; i < 128 && image.at(i * 16) != 0; ++i) {
        // Skipped entries make an index in the returned list differ from the slot number in the
        // catalogue.
        if (image[i * 16] == 1) continue; // deleted
        const std::string fields = image.substr(i * 16, 14);
        // Byte 15 is the track and byte 14 the sector. Track 1, sector 0 gives 16, which is byte
        // 16 * 256 = 4096 of the image.
        const unsigned position = byteAt(image, i * 16 + 15) * 16 + byteAt(image, i * 16 + 14);
        files.push_back({fields.substr(0, 9), fields, position,
                         image.substr(position * 256u, byteAt(fields, 13) * 256u)});
    }
    return files;
}

// Returns the first match, or null if there is none. The pointer leads into the given vector and
// must not outlive it.
const ImageFile* find(const std::vector<ImageFile>& files, const std::string& nameType) {
    for (const ImageFile& f : files) {
        if (f.nameType == nameType) return &f;
    }
    return nullptr;
}

// The files -boot writes, as the library builds them (their bytes are checked against
// zmakebas and listbasic in the unit tests).
struct Expected {
    BootFiles files;
    std::string program, code;
    Expected() {
        // A constructor cannot use the ASSERT macros, so a failure here is recorded and
        // construction goes on.
        EXPECT_TRUE(makeBootFiles(files));
        program.assign(reinterpret_cast<const char*>(files.programSectors.data()),
                       files.program.sectors * 256u);
        code.assign(reinterpret_cast<const char*>(files.codeSectors.data()),
                    files.code.sectors * 256u);
    }
};

// Names are padded with spaces to eight characters before the type letter, because find compares
// the full nine bytes.
const std::string BootB("boot    B", 9), UnvorlakB("unvorlakB", 9), UnvorlakC("unvorlakC", 9);

FileMap inputs() {
    std::string text;
    while (text.size() < 6912) text += "10 PRINT \"HELLO\": GO TO 10 ";
    // The phrase has 27 characters, so 256 copies make exactly 6912 and nothing is cut; the resize
    // matters once the phrase changes to a length that does not divide 6912.
    text.resize(6912);
    return {
        {"SCREEN.$C", hobetaFile("SCREEN", 'C', 16384, 6912, 27, text)},
        {"NOISE.$C", hobetaFile("NOISE", 'C', 0, 3000, 12, noiseBytes(3000, 7))},
        {"PROG.$B", hobetaFile("PROG", 'B', 300, 280, 2, text.substr(0, 304))},
    };
}

// Pass withBoot as false when the disk keeps a boot of its own, which would not match our program.
// A failed ASSERT leaves this helper but not the test that called it.
void expectOurFiles(const std::string& image, const Expected& e, bool withBoot = true) {
    const std::vector<ImageFile> files = imageFiles(image);
    const ImageFile* boot = find(files, BootB);
    const ImageFile* basic = find(files, UnvorlakB);
    const ImageFile* code = find(files, UnvorlakC);
    ASSERT_TRUE(basic != nullptr && code != nullptr);
    if (withBoot) {
        ASSERT_NE(boot, nullptr);
        EXPECT_EQ(boot->data, e.program);
        // The same program is stored under two names, so start, length and sector count must agree
        // too.
        EXPECT_EQ(boot->fields.substr(9), basic->fields.substr(9));
    }
    EXPECT_EQ(basic->data, e.program);
    EXPECT_EQ(le16(basic->fields, 9), e.files.program.start);
    EXPECT_EQ(le16(basic->fields, 11), e.files.program.length);
    EXPECT_EQ(code->data, e.code);
    EXPECT_EQ(le16(code->fields, 9), kUnpackerStart);
    EXPECT_EQ(le16(code->fields, 11), unpackerCode().size());
}

// A nonempty kept drops boot.$B from the list of names and is appended after the last one, so it
// must bring its own leading space.
std::string written(const std::string& image, const std::string& kept = "") {
    return "\nBoot files written to " + image + ": " + (kept.empty() ? "boot.$B " : "") +
           "unvorlak.$B unvorlak.$C" + kept + "\n";
}

TEST(BootRun, WritesTheFilesBesideANewArchiveInTrdAndScl) {
    const Expected e;
    // Shared by both rounds of the loop, since the converter check afterwards needs d.trd and
    // d.scl side by side.
    TempDir dir;
    dir.writeAll(inputs());
    for (const std::string image : {"d.trd", "d.scl"}) {
        SCOPED_TRACE(image);
        // The pattern takes SCREEN and NOISE but leaves out PROG.$B, hence the 2 tested entries
        // expected below.
        const RunResult r = runVorlak(dir, {"-boot", image + "/GAMES", "*.$C"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(r.out.starts_with(Banner + "\nCreating Vorlak archive: GAMES   \n\n")) << r.out;
        EXPECT_TRUE(r.out.ends_with(written(image))) << r.out;
        const std::string bytes = dir.read(image);
        const std::vector<ImageFile> files = imageFiles(bytes);
        ASSERT_EQ(files.size(), 4u);
        EXPECT_EQ(files[0].nameType, std::string("GAMES   V", 9));
        EXPECT_EQ(files[1].nameType + files[2].nameType + files[3].nameType,
                  BootB + UnvorlakB + UnvorlakC);
        expectOurFiles(bytes, e);
        // The archive is what it would be without -boot.
        const RunResult t = runUnvorlak(dir, {"-t", image});
        EXPECT_EQ(t.status, 0) << t.out << t.err;
        EXPECT_NE(t.out.find("No errors in 2 tested entries."), std::string::npos) << t.out;
    }
    // An independent converter makes of the .scl the .trd this system wrote.
    if (std::system("command -v scl2trd >/dev/null 2>&1") != 0) {
        // Both images have been checked by now, so without the converter just the comparison below
        // is lost.
        GTEST_SKIP() << "scl2trd (Debian package fuse-emulator-utils) is not installed";
    }
    const std::string command = "cd '" + dir.path() + "' && scl2trd d.scl theirs.trd >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string ours = dir.read("d.trd");
    const std::string theirs = dir.read("theirs.trd");
    ASSERT_EQ(theirs.size(), ours.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing 2048 bytes of binary catalogue.
    EXPECT_TRUE(ours.substr(0, 0x800) == theirs.substr(0, 0x800)) << "catalogue differs";
    for (std::size_t i = 0x800; i < 0x900; ++i) {
        // The eight label bytes, 0xF5 to 0xFC of the system sector, may differ between the two
        // programs.
        if (i >= 0x8F5 && i < 0x8FD) continue; // the label
        EXPECT_EQ(byteAt(ours, i), byteAt(theirs, i)) << "system sector byte " << i - 0x800;
    }
    // File data starts at track 1. The bytes from 0x900 to 0xFFF are left out of the comparison.
    EXPECT_TRUE(ours.substr(4096) == theirs.substr(4096)) << "data differ";
}

TEST(BootRun, RefreshesMoveNothingAndAnUpToDateDiskIsNotWritten) {
    const Expected e;
    for (const std::string image : {"d.trd", "d.scl"}) {
        SCOPED_TRACE(image);
        // A new folder for each format, because every step below builds on the image of the one
        // before.
        TempDir dir;
        dir.writeAll(inputs());
        ASSERT_EQ(runVorlak(dir, {"-boot", image + "/GAMES", "SCREEN.$C"}).status, 0);
        const std::vector<ImageFile> first = imageFiles(dir.read(image));
        // Another file for the archive: it is written anew, the boot files stay where they were.
        RunResult r = runVorlak(dir, {"-boot", image + "/GAMES", "PROG.$B"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(r.out.ends_with(written(image))) << r.out;
        std::string bytes = dir.read(image);
        const std::vector<ImageFile> second = imageFiles(bytes);
        ASSERT_EQ(second.size(), 4u);
        if (image == "d.trd") {
            for (const std::string& name : {BootB, UnvorlakB, UnvorlakC}) {
                ASSERT_NE(find(second, name), nullptr);
                EXPECT_EQ(find(second, name)->position, find(first, name)->position) << name;
            }
            // The rewritten archive has moved behind the boot files, which is how they could keep
            // their sectors.
            EXPECT_EQ(second.back().nameType, std::string("GAMES   V", 9));
        }
        expectOurFiles(bytes, e);
        r = runUnvorlak(dir, {"-t", image});
        EXPECT_EQ(r.status, 0) << r.out << r.err;

        // No files: nothing is added (not even the Hobeta files of the folder), the disk is up
        // to date and is not written.
        r = runVorlak(dir, {"-boot", image + "/GAMES"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, Banner + "\nSearching Vorlak archive: GAMES   \n\n\nBoot files on " +
                             image + " are up to date\n");
        // This image is also the reference for the last step, which must arrive at the same bytes
        // again.
        EXPECT_EQ(dir.read(image), bytes);

        // An older program of ours of the same size is refreshed in place; nothing else changes.
        const std::size_t at = bytes.find(e.program);
        // The program is on the disk twice, as boot and as unvorlak; find gives the first copy, so
        // just one of them is made old.
        ASSERT_NE(at, std::string::npos);
        std::string old = bytes;
        // An exclusive or with a nonzero value is sure to change the byte, while size and
        // catalogue entry stay as they were.
        old[at + 20] ^= 0x55;
        // The sum must follow the changed byte, or the run would be given a damaged .scl instead
        // of an old program.
        if (image == "d.scl") putLe32(old, old.size() - 4, sclByteSum(old, old.size() - 4));
        dir.write(image, old);
        r = runVorlak(dir, {"-boot", image + "/GAMES"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(r.out.ends_with(written(image))) << r.out;
        EXPECT_EQ(dir.read(image), bytes);
    }
}

TEST(BootRun, KeepsTheDisksOwnBoot) {
    const Expected e;
    // The length 13 has to be given, since the text starts with a zero byte and would otherwise
    // end up empty.
    const DiskFile theirs{"boot", 'B', 9, 9,
                          std::string("\0\x0a\x05\0\xF7\"x\"\r\x80\xAA\x0a\0", 13)};
    const DiskFile game{"GAME", 'C', 32768, 600, std::string(600, 'g')};
    TempDir dir;
    dir.writeAll(inputs());
    const std::string before = trdImage({theirs, game});
    dir.write("d.trd", before);
    const RunResult r = runVorlak(dir, {"-boot", "d.trd/GAMES", "NOISE.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with(written("d.trd", " (the disk's own boot.$B is kept)"))) << r.out;
    const std::string after = dir.read("d.trd");
    // Their files as they were, entries and sectors; ours after them.
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
    // One sector of boot and three of GAME, as 600 bytes need 3 * 256 = 768.
    EXPECT_EQ(after.substr(4096, 4 * 256), before.substr(4096, 4 * 256));
    const std::vector<ImageFile> files = imageFiles(after);
    // Two files of the disk, the archive, then our two without a boot.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[3].nameType + files[4].nameType, UnvorlakB + UnvorlakC);
    expectOurFiles(after, e, false);
    const RunResult t = runUnvorlak(dir, {"-t", "d.trd"});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
}

TEST(BootRun, RunsThatWriteNothing) {
    const FileMap game = {{"GAME.$C", hobetaFile("GAME", 'C', 0, 10, 1, "0123456789")}};
    // A disk whose catalogue has room for the archive but not for the three files beside it.
    std::vector<DiskFile> many(126, DiskFile{"F", 'C', 0, 1, "f"});
    // The 126 files leave 2 of the 128 catalogue entries; the archive would take one, so 1 is free
    // where 3 are needed.
    FileMap full = game;
    full["full.trd"] = trdImage(many);
    const std::string creating = "\nCreating Vorlak archive: GAMES   \n\n";
    const std::string usage = UsageText;
    const std::vector<CliCase> cases = {
        {"no image",
         game,
         {"-boot", "GAMES", "GAME.$C"},
         Banner + "\nError: -boot needs an archive inside a .trd or .scl image\n",
         255,
         {},
         true},
        {"no archive on the disk and no files (the folder's are not taken)",
         game,
         {"-BOOT", "d.trd/GAMES"},
         Banner + creating + "\nError: nothing to do! d.trd holds no archive GAMES to unpack\n",
         10,
         {},
         true},
        {"a value attached to the switch",
         game,
         {"-booty", "d.trd/GAMES"},
         Banner + usage,
         255,
         {},
         true},
        {"no room for the boot files",
         full,
         {"/boot", "full.trd/GAMES", "GAME.$C"},
         "",
         255,
         {},
         true},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected output marks the case whose message depends on the present sector
        // counts and is put together below.
        if (!c.out.empty()) {
            expectCase(c);
            continue;
        }
        TempDir dir;
        dir.writeAll(c.before);
        const RunResult r = runVorlak(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        // The program counts twice because it is stored under two names. The free sectors are 2560
        // less 16 for track 0, 126 for the files and 1 for the archive, which gives 2417.
        EXPECT_TRUE(r.out.ends_with(
            "\nError: the boot files do not fit on full.trd (sectors: " +
            std::to_string(2 * Expected().files.program.sectors + Expected().files.code.sectors) +
            " needed, 2417 free; catalogue entries: 3 needed, 1 free)\n"))
            << r.out;
        // The archive is already counted in the message, yet the disk must still be as it was
        // before the run, without it.
        expectFiles(dir, c.before);
    }
}

} // namespace
} // namespace vorlak::test

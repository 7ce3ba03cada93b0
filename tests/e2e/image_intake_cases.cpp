// Disk images as folders of input files, end to end: every file of a .trd or .scl enters as
// the Hobeta file it would be, patterns over the files of one or many images, deleted files,
// archive volumes and damaged images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/banner.h"
#include "cli/usage.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;

std::string creating(const std::string& name8) {
    return "\nCreating Vorlak archive: " + name8 + "\n\n";
}

// Bytes that pack, but not to nothing.
std::string sample(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i % 29 < 9 ? i * seed : i / 7 + seed) & 0xFF);
    return bytes;
}

using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// A disk's files in catalogue order, not in name order: what an image delivers first comes
// first. The deleted file and the archive volume are never taken.
const std::vector<DiskFile> DiskFiles = {
    {"ELITE", 'C', 32768, 6912, sample(6912, 3)},
    {"OLD", 'C', 0, 300, sample(300, 5), 0, true},
    {"boot", 'B', 120, 116, sample(120, 7)},
    {"GAMES", 'V', 'R' | ('K' << 8), 256, sample(256, 9)},
    {"A/B", '1', 0, 1000, sample(1000, 11)},
    {"ELITE", 'c', 16384, 700, sample(700, 13), 4}, // a last sector cut short by length
};

// An .scl has no deleted files: the same disk without the one deleted on it.
std::vector<DiskFile> withoutDeleted(std::vector<DiskFile> files) {
    std::erase_if(files, [](const DiskFile& f) { return f.deleted; });
    return files;
}

// The Hobeta file each live, unmarked file of DiskFiles stands for, under its PC name.
const NamedFiles AsHobetaFiles = {
    {"ELITE.$C", hobetaFile("ELITE", 'C', 32768, 6912, 27, sample(6912, 3))},
    {"boot.$B", hobetaFile("boot", 'B', 120, 116, 1, sample(120, 7))},
    {"A_B.$1", hobetaFile("A/B", '1', 0, 1000, 4, sample(1000, 11))},
    {"ELITE.$c", hobetaFile("ELITE", 'c', 16384, 700, 4, sample(700, 13))},
};

struct Expected {
    std::string out;
    std::string content; // of the archive written
};

// The run over the Hobeta files, each named on the command line: what the same run over an
// image must print and write.
Expected runOverHobetaFiles(const NamedFiles& files) {
    TempDir dir;
    std::vector<std::string> args = {"arch"};
    for (const auto& [name, bytes] : files) {
        dir.write("h/" + name, bytes);
        args.push_back("h/" + name);
    }
    const RunResult result = runVorlak(dir, args);
    // Lines name files by their paths only in warnings, and none are expected here.
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
    return {result.out, archiveContent(dir.files(), "arch")};
}

TEST(ImageIntake, EveryFileOfAnImageEntersAsItsHobetaFile) {
    const Expected expected = runOverHobetaFiles(AsHobetaFiles);
    const struct {
        const char* name;
        std::string bytes;
    } images[] = {
        {"disk.trd", trdImage(DiskFiles)},
        {"disk.scl", sclImage(withoutDeleted(DiskFiles))},
        {"UPPER.TRD", trdImage(DiskFiles)},
        {"Mixed.Scl", sclImage(withoutDeleted(DiskFiles))},
        {"short.trd", trdImage(DiskFiles).substr(0, 256 * (16 + 27 + 2 + 1 + 1 + 4 + 4))}};
    for (const auto& image : images) {
        TempDir dir;
        dir.write(image.name, image.bytes);
        const RunResult result = runVorlak(dir, {"arch", std::string(image.name) + "/*"});
        EXPECT_EQ(result.status, 0) << image.name << "\n" << result.out;
        EXPECT_EQ(result.out, expected.out) << image.name;
        EXPECT_TRUE(archiveContent(dir.files(), "arch") == expected.content) << image.name;
    }
}

// TR-DOS hides no file: '*' and '?' match a name that begins with '.' and an all-blank name
// (".$C") as they match any other, in either format.
TEST(ImageIntake, WildcardsMatchEveryLiveFileOfAnImage) {
    const std::vector<DiskFile> files = {
        {".hidden", 'C', 0, 500, sample(500, 21)},
        {"ELITE", 'C', 32768, 6912, sample(6912, 3)},
        {"        ", 'C', 0, 300, sample(300, 23)},
    };
    const NamedFiles hidden = {
        {".hidden.$C", hobetaFile(".hidden", 'C', 0, 500, 2, sample(500, 21))}};
    const NamedFiles blank = {{".$C", hobetaFile("        ", 'C', 0, 300, 2, sample(300, 23))}};
    const NamedFiles all = {
        hidden[0],
        {"ELITE.$C", hobetaFile("ELITE", 'C', 32768, 6912, 27, sample(6912, 3))},
        blank[0]};
    const struct {
        const char* pattern;
        const NamedFiles& taken;
    } rows[] = {{"/*", all}, {"/?hidden.$C", hidden}, {"/*.$C", all}, {"/?$C", blank}};
    for (const bool trd : {true, false}) {
        const std::string image = trd ? "d.trd" : "d.scl";
        for (const auto& row : rows) {
            SCOPED_TRACE(image + row.pattern);
            TempDir dir;
            dir.write(image, trd ? trdImage(files) : sclImage(files));
            const RunResult result = runVorlak(dir, {"arch", image + row.pattern});
            const Expected expected = runOverHobetaFiles(row.taken);
            EXPECT_EQ(result.status, 0) << result.out;
            EXPECT_EQ(result.out, expected.out);
            EXPECT_TRUE(archiveContent(dir.files(), "arch") == expected.content);
        }
    }
}

TEST(ImageIntake, PatternsOverTheFilesOfOneOrManyImages) {
    const std::vector<DiskFile> second = {{"LOADER", 'B', 40, 36, sample(40, 17)},
                                          {"SCREEN", 'C', 16384, 6912, sample(6912, 19)}};
    const NamedFiles secondAsHobeta = {
        {"LOADER.$B", hobetaFile("LOADER", 'B', 40, 36, 1, sample(40, 17))},
        {"SCREEN.$C", hobetaFile("SCREEN", 'C', 16384, 6912, 27, sample(6912, 19))},
    };
    const auto& [elite, eliteFile] = AsHobetaFiles[0];
    const auto& [boot, bootFile] = AsHobetaFiles[1];
    const auto& [digit, digitFile] = AsHobetaFiles[2];
    const auto& [lower, lowerFile] = AsHobetaFiles[3];
    const auto& [loader, loaderFile] = secondAsHobeta[0];
    const auto& [screen, screenFile] = secondAsHobeta[1];
    const struct Row {
        std::vector<std::string> patterns;
        NamedFiles taken; // in order; empty: nothing
    } rows[] = {
        {{"a.scl/*.$B"}, {{boot, bootFile}}},
        {{"a.scl/ELITE.$C"}, {{elite, eliteFile}}},
        {{"a.scl/ELITE.$?"}, {{elite, eliteFile}, {lower, lowerFile}}},
        {{"a.scl/elite.$C"}, {}}, // letter case counts in the names
        // Deleted files are not there; archive volumes are passed over as in a folder.
        {{"e.trd/OLD.$C", "e.trd/\x01LD.$C", "e.trd/GAMES.$V", "e.trd/*.$V"}, {}},
        {{"a.scl/A_B.$1", "a.scl//boot.$B"}, {{digit, digitFile}, {boot, bootFile}}},
        // Back to an image after another: its own bytes again.
        {{"a.scl/ELITE.$C", "b.scl/LOADER.$B", "a.scl/boot.$B"},
         {{elite, eliteFile}, {loader, loaderFile}, {boot, bootFile}}},
        // Every .scl of the folder, in name order, and the files of each in catalogue order.
        {{"*.scl/*.$B"}, {{boot, bootFile}, {loader, loaderFile}}},
        {{"?.scl/*.$C"}, {{elite, eliteFile}, {screen, screenFile}}},
        {{"*/*.$B"}, {{boot, bootFile}, {loader, loaderFile}, {boot, bootFile}}},
        // A real directory is never searched as an image, nor is another file.
        {{"d*/*", "c.txt/*", "c*/*"}, {}},
        {{"missing.trd/*", "*.TRD/*"}, {}},
    };
    for (const Row& row : rows) {
        TempDir dir;
        dir.write("a.scl", sclImage(withoutDeleted(DiskFiles)));
        dir.write("b.scl", sclImage(second));
        dir.write("e.trd", trdImage(DiskFiles));
        dir.write("c.txt", "not an image");
        dir.write("d.scl/inner.$B", bootFile);
        std::vector<std::string> args = {"arch"};
        args.insert(args.end(), row.patterns.begin(), row.patterns.end());
        const RunResult result = runVorlak(dir, args);
        const std::string what = args[1];
        if (row.taken.empty()) {
            EXPECT_EQ(result.out, Banner + creating("arch    ") + "\nError: nothing to do!\n")
                << what;
            EXPECT_EQ(result.status, 10) << what;
            continue;
        }
        const Expected expected = runOverHobetaFiles(row.taken);
        EXPECT_EQ(result.status, 0) << what << "\n" << result.out;
        EXPECT_EQ(result.out, expected.out) << what;
        EXPECT_TRUE(archiveContent(dir.files(), "arch") == expected.content) << what;
    }
}

TEST(ImageIntake, DamagedImagesAreNamedAndTheirFilesSkipped) {
    std::string badSum = sclImage(withoutDeleted(DiskFiles));
    badSum[100] ^= 0x40;
    std::string outside = trdImage(DiskFiles);
    outside[16 * 2 + 15] = static_cast<char>(200); // boot's first track: beyond the 160
    std::string noId = trdImage(DiskFiles);
    noId[TrdSystemSector + 0xE7] = 0;
    char sumText[64];
    std::snprintf(sumText, sizeof sumText, "(0x%08X stored, 0x%08X computed)",
                  le32(badSum, badSum.size() - 4), sclByteSum(badSum, badSum.size() - 4));

    TempDir dir;
    dir.write("bad.scl", badSum);
    dir.write("outside.trd", outside);
    dir.write("noid.trd", noId);
    dir.write("short.scl", "SINCLAIR");
    dir.write("big.trd", trdImage(DiskFiles) + '\0');
    dir.write("good.trd", trdImage(DiskFiles));
    dir.write("ELITE.$C", AsHobetaFiles[0].second);
    const RunResult result =
        runVorlak(dir, {"arch", "bad.scl/*", "outside.trd/ELITE.$C", "noid.trd/*", "short.scl/*",
                        "big.trd/*", "bad.scl/*", "good.trd/boot.$B", "ELITE.$C"});
    ASSERT_EQ(result.status, 0) << result.out;
    const Expected taken = runOverHobetaFiles({AsHobetaFiles[1], AsHobetaFiles[0]});
    const std::string entryLines = taken.out.substr((Banner + creating("arch    ")).size());
    // Each damaged image is named once, however many patterns search it.
    EXPECT_EQ(
        result.out,
        Banner + creating("arch    ") +
            "Warning: skipping damaged disk image bad.scl: bad checksum " + sumText + "\n" +
            "Warning: skipping damaged disk image outside.trd: catalogue entry 3 points "
            "outside the disk\n"
            "Warning: skipping damaged disk image noid.trd: no TR-DOS id in its system "
            "sector\n"
            "Warning: skipping damaged disk image short.scl: too short (8 bytes, at least "
            "13 needed)\n"
            "Warning: skipping damaged disk image big.trd: longer than its disk (655361 bytes, "
            "at most 655360)\n" +
            entryLines);
    EXPECT_TRUE(archiveContent(dir.files(), "arch") == taken.content);
}

// A file too long for any image is measured against the largest image of its own format, both
// where it is searched for input and where an archive would be written into it.
TEST(ImageIntake, AnImageTooLongForAnyDiskIsMeasuredByItsFormat) {
    TempDir dir;
    dir.write("big.scl", std::string(655361, '\0'));
    dir.write("big.trd", std::string(655361, '\0'));
    dir.write("A.$C", hobetaFile("A", 'C', 0, 100, 1, sample(100, 3)));
    const std::string scl = "big.scl: longer than its disk (655361 bytes, at most 653069)\n";
    const std::string trd = "big.trd: longer than its disk (655361 bytes, at most 655360)\n";
    RunResult r = runVorlak(dir, {"arch", "big.scl/*", "big.trd/*", "A.$C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Warning: skipping damaged disk image " + scl), std::string::npos);
    EXPECT_NE(r.out.find("Warning: skipping damaged disk image " + trd), std::string::npos);
    for (const std::string& image : {std::string("big.scl"), std::string("big.trd")}) {
        r = runVorlak(dir, {image + "/GAMES", "A.$C"});
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(
            r.out.ends_with("\nError: damaged disk image " + (image == "big.scl" ? scl : trd)))
            << r.out;
    }
}

TEST(ImageIntake, ImageThatCannotBeReadIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.write("locked.trd", trdImage(DiskFiles));
    ASSERT_EQ(::chmod(dir.at("locked.trd").c_str(), 0), 0);
    const RunResult result = runVorlak(dir, {"arch", "locked.trd/*"});
    EXPECT_EQ(result.out, Banner + creating("arch    ") +
                              "Warning: can't open file locked.trd\n\nError: nothing to do!\n");
    EXPECT_EQ(result.status, 10);
}

// Absolute paths are names: "/.../loader.bin" is a file to pack, not -ext with a value, and
// "/.../disk.trd/*" the files of an image. "/NAME x" stays an option.
TEST(ImageIntake, AbsolutePathsOnTheCommandLine) {
    TempDir dir;
    dir.write("loader.bin", "plain bytes");
    dir.write("OTHER.$C", AsHobetaFiles[0].second); // what a misread -ext would pack instead
    dir.write("disk.trd", trdImage(DiskFiles));
    const RunResult result = runBinary(
        vorlakBinary(), dir,
        {"/NAME", "ABS", dir.at("arch"), dir.at("loader.bin"), dir.at("disk.trd") + "/b*"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.substr(0, (Banner + creating("ABS     ")).size()),
              Banner + creating("ABS     "));
    const std::vector<EntryView> entries = parseEntries(archiveContent(dir.files(), "arch"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "loader  ");
    EXPECT_EQ(entries[0].length, 11u);
    EXPECT_EQ(entries[1].name, "boot    ");
    EXPECT_EQ(entries[1].type, 'B');

    // A lone '/' is still an option that matches no keyword: the usage text.
    const RunResult lone = runVorlak(dir, {"/", dir.at("arch")});
    EXPECT_EQ(lone.status, 255);
}

// --help, asked for first, adds the image forms to the usage text; it is still no archive run.
TEST(ImageIntake, HelpShowsTheImageForms) {
    TempDir dir;
    const RunResult help = runVorlak(dir, {"--help"});
    EXPECT_EQ(help.out, Banner + UsageText + HelpText);
    EXPECT_EQ(help.status, 255);
    EXPECT_NE(help.out.find("'disks/elite.trd/*'"), std::string::npos);
    const RunResult later = runVorlak(dir, {"arch", "--help"});
    EXPECT_EQ(later.out, Banner + UsageText);
    for (std::size_t line = 0, next; line < help.out.size(); line = next + 1) {
        next = help.out.find('\n', line);
        EXPECT_LE(next - line, 80u) << help.out.substr(line, next - line);
    }
}

} // namespace
} // namespace vorlak::test

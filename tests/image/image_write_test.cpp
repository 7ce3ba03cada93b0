// Archives that vorlak writes into .trd and .scl disk images, read back with a catalogue parser
// of the test's own: new images, updates among other files, disks that are full, damaged images
// and volumes, and the images against the Hobeta form of the same run and an independent
// converter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "cli/banner.h"
#include "image/image_archives.h"
#include "image/image_reader.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;

unsigned byteAt(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s.at(at));
}

// One file of an image as its catalogue gives it.
struct CatalogueFile {
    std::string fields;    // 14 bytes: name, type, start, length, sectors
    unsigned position = 0; // .trd: first track x 16 + first sector
    std::string data;      // its sectors
};

std::vector<CatalogueFile> trdFiles(const std::string& trd) {
    std::vector<CatalogueFile> files;
    for (std::size_t i = 0; i < 128 && trd.at(i * 16) != 0; ++i) {
        CatalogueFile f;
        f.fields = trd.substr(i * 16, 14);
        f.position = byteAt(trd, i * 16 + 15) * 16 + byteAt(trd, i * 16 + 14);
        f.data = trd.substr(f.position * 256, byteAt(f.fields, 13) * 256);
        files.push_back(f);
    }
    return files;
}

std::vector<CatalogueFile> sclFiles(const std::string& scl) {
    std::vector<CatalogueFile> files;
    EXPECT_EQ(scl.substr(0, 8), "SINCLAIR");
    const std::size_t n = byteAt(scl, 8);
    std::size_t at = 9 + 14 * n;
    for (std::size_t i = 0; i < n; ++i) {
        CatalogueFile f;
        f.fields = scl.substr(9 + 14 * i, 14);
        f.data = scl.substr(at, byteAt(f.fields, 13) * 256);
        at += f.data.size();
        files.push_back(f);
    }
    EXPECT_EQ(at + 4, scl.size());
    EXPECT_EQ(le32(scl, at), sclByteSum(scl, at)) << "checksum";
    return files;
}

std::vector<CatalogueFile> diskFiles(const std::string& image, bool trd) {
    return trd ? trdFiles(image) : sclFiles(image);
}

// The Hobeta file of an image's file: the header rebuilt from the catalogue.
std::string hobetaOf(const CatalogueFile& f) {
    return hobetaFile(f.fields.substr(0, 8), f.fields[8], le16(f.fields, 9), le16(f.fields, 11),
                      byteAt(f.fields, 13), f.data);
}

// Images holding Hobeta files, laid out as TR-DOS lays them: from track 1 on, one after the
// other, the system sector to match.
std::vector<DiskFile> diskFilesOf(const std::vector<std::string>& hobeta) {
    std::vector<DiskFile> files;
    for (const std::string& h : hobeta) {
        files.push_back(
            {h.substr(0, 8), h[8], le16(h, 9), le16(h, 11), h.substr(17), byteAt(h, 14)});
    }
    return files;
}

std::string trdWith(const std::vector<std::string>& hobeta, const std::string& label) {
    return trdImage(diskFilesOf(hobeta), label);
}

std::string sclWith(const std::vector<std::string>& hobeta) {
    return sclImage(diskFilesOf(hobeta));
}

std::string imageWith(const std::vector<std::string>& hobeta, bool trd) {
    return trd ? trdWith(hobeta, "DISK    ") : sclWith(hobeta);
}

std::string numbered(const char* prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    return name;
}

std::string compressible(std::size_t n, char seed) {
    std::string s;
    while (s.size() < n) s += std::string("LD A,") + seed + "; CALL 0x" + std::to_string(s.size());
    s.resize(n);
    return s;
}

// The input files of the runs: Hobeta files and, for an archive of several volumes, plain files
// that do not pack.
FileMap smallInputs() {
    return {
        {"SCREEN.$C", hobetaFile("SCREEN", 'C', 16384, 6912, 27, compressible(6912, 'S'))},
        {"PROG.$B", hobetaFile("PROG", 'B', 300, 280, 2, compressible(304, 'P'))},
        {"NOISE.$C", hobetaFile("NOISE", 'C', 0, 4000, 16, noiseBytes(4000, 3))},
    };
}

FileMap seriesInputs() {
    FileMap inputs;
    for (int i = 0; i < 5; ++i) {
        inputs[numbered("n", i) + ".bin"] = noiseBytes(30000, static_cast<std::uint32_t>(i + 1));
    }
    return inputs;
}

// The archive's Hobeta files in dir: the one file, or volumes 0, 1, ...
std::vector<std::string> hobetaVolumes(const TempDir& dir, const std::string& base) {
    const FileMap files = dir.files();
    if (files.count(base + ".$V") != 0) return {files.at(base + ".$V")};
    std::vector<std::string> volumes;
    for (int k = 0; files.count(base + ".$V" + std::to_string(k)) != 0; ++k) {
        volumes.push_back(files.at(base + ".$V" + std::to_string(k)));
    }
    return volumes;
}

// Runs args in an image directory and, with the image's name part as the archive, in a
// directory of Hobeta volumes; both start with the same files.
struct TwinRuns {
    TempDir image, hobeta;
    void write(const FileMap& files) const {
        image.writeAll(files);
        hobeta.writeAll(files);
    }
    // Checks that both runs print the same and end alike; returns the image run.
    RunResult run(const std::string& imageName, const std::string& base,
                  const std::vector<std::string>& files) const {
        std::vector<std::string> a{imageName + "/" + base}, b{base};
        a.insert(a.end(), files.begin(), files.end());
        b.insert(b.end(), files.begin(), files.end());
        RunResult inImage = runVorlak(image, a);
        RunResult asHobeta = runVorlak(hobeta, b);
        EXPECT_EQ(inImage.out, asHobeta.out);
        EXPECT_EQ(inImage.status, asHobeta.status);
        return inImage;
    }
};

TEST(ImageWrite, NewImagesHoldTheVolumesOfTheHobetaForm) {
    struct Row {
        const char* name;
        FileMap inputs;
        std::size_t volumes;
    };
    const Row rows[] = {{"one file", smallInputs(), 1}, {"three volumes", seriesInputs(), 3}};
    for (const Row& row : rows) {
        for (const bool trd : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (trd ? " .trd" : " .scl"));
            const std::string image = trd ? "d.trd" : "d.SCL";
            TwinRuns twin;
            twin.write(row.inputs);
            const RunResult r = twin.run(image, "GAMES", {"*"});
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("\nCreating Vorlak archive: GAMES   \n"), std::string::npos);

            const std::string bytes = twin.image.read(image);
            const std::vector<CatalogueFile> files = diskFiles(bytes, trd);
            const std::vector<std::string> volumes = hobetaVolumes(twin.hobeta, "GAMES");
            ASSERT_EQ(files.size(), row.volumes);
            ASSERT_EQ(volumes.size(), row.volumes);
            unsigned sectors = 0;
            for (std::size_t k = 0; k < files.size(); ++k) {
                EXPECT_TRUE(hobetaOf(files[k]) == volumes[k]) << "volume " << k;
                sectors += byteAt(files[k].fields, 13);
            }
            FileMap expected = row.inputs;
            expected[image] = bytes;
            expectFiles(twin.image, expected);
            if (!trd) continue;
            // The files follow each other from track 1 on; the system sector says so.
            ASSERT_EQ(bytes.size(), 655360u);
            EXPECT_TRUE(bytes == trdWith(volumes, "GAMES   "));
            EXPECT_EQ(le16(bytes, 0x8E5), 2544u - sectors);
        }
    }
}

// The volumes of the archive name8 in an image, as the image reader gives them.
std::vector<std::string> readerVolumes(const std::string& image, bool trd,
                                       const std::string& name8) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()),
                                              image.size());
    ImageCatalogue catalogue;
    const ImageCheck check = readImage(bytes, trd ? ImageFormat::Trd : ImageFormat::Scl, catalogue);
    EXPECT_EQ(check.status, ImageStatus::Valid);
    std::array<std::uint8_t, 8> name{};
    std::copy(name8.begin(), name8.end(), name.begin());
    const ImageVolumes found = imageArchiveVolumes(catalogue, name);
    std::vector<std::string> volumes;
    for (std::size_t k = 0; k < found.count; ++k) {
        const ImageEntry& entry = catalogue.entries[found.entries[k]];
        const HobetaHeader header = imageEntryHobetaHeader(entry);
        const std::span<const std::uint8_t> data = imageEntryData(bytes, entry);
        volumes.emplace_back(header.begin(), header.end());
        volumes.back().append(data.begin(), data.end());
    }
    return volumes;
}

TEST(ImageWrite, ASeriesInAnImageGrowsAsItsHobetaTwin) {
    for (const bool trd : {true, false}) {
        SCOPED_TRACE(trd ? ".trd" : ".scl");
        const std::string image = trd ? "d.trd" : "d.scl";
        TwinRuns twin;
        twin.write(seriesInputs());
        ASSERT_EQ(twin.run(image, "GAMES", {"n0.bin", "n1.bin", "n2.bin"}).status, 0);
        EXPECT_EQ(readerVolumes(twin.image.read(image), trd, "GAMES   "),
                  hobetaVolumes(twin.hobeta, "GAMES"));
        const RunResult r = twin.run(image, "GAMES", {"n3.bin", "n4.bin"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string bytes = twin.image.read(image);
        const std::vector<std::string> volumes = readerVolumes(bytes, trd, "GAMES   ");
        EXPECT_EQ(volumes.size(), 3u);
        EXPECT_TRUE(volumes == hobetaVolumes(twin.hobeta, "GAMES"));
        // The two old volumes were the disk's last files: their entries and sectors are taken
        // again, so the disk is the one the new volumes alone make.
        EXPECT_EQ(diskFiles(bytes, trd).size(), 3u);
        if (trd) {
            EXPECT_TRUE(bytes == trdWith(volumes, "GAMES   "));
        }
    }
}

TEST(ImageWrite, SclConvertedByScl2trdHoldsTheFilesOfTheTrd) {
    if (std::system("command -v scl2trd >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "scl2trd (Debian package fuse-emulator-utils) is not installed";
    }
    for (const FileMap& inputs : {smallInputs(), seriesInputs()}) {
        TempDir dir;
        dir.writeAll(inputs);
        ASSERT_EQ(runVorlak(dir, {"d.scl/GAMES", "*"}).status, 0);
        ASSERT_EQ(runVorlak(dir, {"d.trd/GAMES", "*.bin", "*.$?"}).status, 0);
        const std::string command =
            "cd '" + dir.path() + "' && scl2trd d.scl theirs.trd >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string ours = dir.read("d.trd");
        const std::string theirs = dir.read("theirs.trd");
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(ours.substr(0, 0x800) == theirs.substr(0, 0x800)) << "catalogue differs";
        for (std::size_t i = 0x800; i < 0x900; ++i) {
            if (i >= 0x8F5 && i < 0x8FD) continue; // the label
            EXPECT_EQ(byteAt(ours, i), byteAt(theirs, i)) << "system sector byte " << i - 0x800;
        }
        EXPECT_TRUE(ours.substr(4096) == theirs.substr(4096)) << "data differ";
    }
}

TEST(ImageWrite, AnUpdateLeavesEveryOtherFileWhereItWas) {
    const std::string before = hobetaFile("LOADER", 'B', 10, 10, 1, "10 RANDOMIZE USR 0");
    const std::string after = hobetaFile("CODE", 'C', 32768, 1000, 4, compressible(1000, 'C'));
    const std::string gone = hobetaFile("GONE", 'C', 0, 256, 1, "x");
    for (const bool trd : {true, false}) {
        SCOPED_TRACE(trd ? ".trd" : ".scl");
        const std::string image = trd ? "d.TRD" : "d.scl";
        TwinRuns twin;
        twin.write(smallInputs());
        ASSERT_EQ(runVorlak(twin.hobeta, {"GAMES", "*.$C"}).status, 0);
        const std::string oldVolume = twin.hobeta.read("GAMES.$V");
        // Other files before and after the archive, and a deleted one (.trd only).
        std::vector<std::string> files = {before, oldVolume, after};
        if (trd) files.push_back(gone);
        std::string old = imageWith(files, trd);
        if (trd) {
            old[3 * 16] = 0x01;
            old[0x8F4] = 1;
        }
        twin.image.write(image, old);
        ASSERT_EQ(chmod(twin.image.at(image).c_str(), 0640), 0);

        const RunResult r = twin.run(image, "GAMES", {"PROG.$B"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\nSearching Vorlak archive: GAMES   \n"), std::string::npos);
        const std::string newVolume = twin.hobeta.read("GAMES.$V");
        std::string expected;
        const unsigned first = byteAt(old, 0x8E2) * 16 + byteAt(old, 0x8E1);
        if (trd) {
            // The old volume is marked deleted, the new one goes after the last file, and the
            // system sector counts it; every other byte stays.
            expected = old;
            const unsigned sectors = byteAt(newVolume, 14);
            std::string entry = newVolume.substr(0, 13) + newVolume[14];
            entry += static_cast<char>(first % 16);
            entry += static_cast<char>(first / 16);
            expected[16] = 0x01;
            expected.replace(4 * 16, 16, entry);
            expected.replace(first * 256, sectors * 256, newVolume.substr(17));
            const unsigned next = first + sectors;
            expected[0x8E1] = static_cast<char>(next % 16);
            expected[0x8E2] = static_cast<char>(next / 16);
            expected[0x8E4] = 5;
            putLe16(expected, 0x8E5, 2560 - next);
            expected[0x8F4] = 2;
        } else {
            expected = sclWith({before, after, newVolume});
        }
        EXPECT_TRUE(twin.image.read(image) == expected);
        struct stat st {};
        ASSERT_EQ(stat(twin.image.at(image).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        // Once more: the archive found now is the new one, after the deleted entries; as the
        // last file of the .trd it gives its entry back to the next one.
        const RunResult again = twin.run(image, "GAMES", {"NOISE.$C"});
        ASSERT_EQ(again.status, 0) << again.out;
        const std::vector<CatalogueFile> now = diskFiles(twin.image.read(image), trd);
        EXPECT_TRUE(hobetaOf(now.back()) == twin.hobeta.read("GAMES.$V"));
        EXPECT_EQ(now.size(), trd ? 5u : 3u);
        if (trd) {
            EXPECT_EQ(now.back().position, first);
        }
    }
}

TEST(ImageWrite, AnArchiveThatDoesNotFitLeavesTheImageAlone) {
    struct Row {
        const char* name;
        bool trd;
        std::vector<std::string> files;
        std::string detail;
    };
    std::vector<std::string> full; // 2535 of 2544 sectors
    for (int i = 0; i < 10; ++i) {
        const unsigned sectors = i < 9 ? 255 : 240;
        full.push_back(hobetaFile(numbered("BIG", i), 'C', 0, sectors * 256, sectors, ""));
    }
    std::vector<std::string> many; // every catalogue entry taken
    for (int i = 0; i < 128; ++i) {
        many.push_back(hobetaFile(numbered("F", i), 'C', 0, 1, 1, "x"));
    }
    const Row rows[] = {
        {"sectors .trd", true, full,
         "(sectors: 16 needed, 9 free; catalogue entries: 1 needed, 118 free)"},
        {"sectors .scl", false, full,
         "(sectors: 16 needed, 9 free; catalogue entries: 1 needed, 118 free)"},
        {"entries .trd", true, many,
         "(sectors: 16 needed, 2416 free; catalogue entries: 1 needed, 0 free)"},
        {"entries .scl", false, many,
         "(sectors: 16 needed, 2416 free; catalogue entries: 1 needed, 0 free)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        FileMap files = {{"NOISE.$C", smallInputs().at("NOISE.$C")}};
        const std::string image = row.trd ? "d.trd" : "d.scl";
        files[image] = imageWith(row.files, row.trd);
        dir.writeAll(files);
        const RunResult r = runVorlak(dir, {image + "/GAMES", "NOISE.$C"});
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.out.ends_with(", done.\n\nError: the archive does not fit on " + image + " " +
                                    row.detail + "\n"))
            << r.out;
        expectFiles(dir, files);
    }
}

TEST(ImageWrite, DamagedImagesAndVolumesAreReportedAndLeftAlone) {
    TempDir made;
    made.writeAll(seriesInputs());
    ASSERT_EQ(runVorlak(made, {"GAMES", "*.bin"}).status, 0);
    const std::string v0 = made.read("GAMES.$V0");
    std::string noMark = hobetaFile("GAMES", 'V', 0, 100, 1, "");
    noMark[10] = 'X';
    resealHobeta(noMark);
    std::string badScl = sclWith({v0});
    badScl.back() = static_cast<char>(badScl.back() + 1);
    const std::size_t end = badScl.size() - 4;
    auto hex = [](std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return std::string(text);
    };
    std::string noType = trdWith({v0}, "DISK    ");
    noType[0x8E3] = 0;
    std::string zeroLength = hobetaFile("GAMES", 'V', 'R' | 'K' << 8, 0, 1, "");
    std::string noSectors = hobetaFile("GAMES", 'V', 'R' | 'K' << 8, 100, 0, "");

    struct Row {
        const char* name;
        std::string image;
        std::string bytes;
        std::string out;
        int status;
    };
    const Row rows[] = {
        {"series cut short", "d.trd", trdWith({v0}, "DISK    "),
         "\nSearching Vorlak archive: GAMES   \n\n\nError: probably missing volume "
         "d.trd/GAMES.$V1\n",
         4},
        {"no sectors", "d.trd", trdWith({noSectors}, "DISK    "),
         "\nError: invalid Hobeta file d.trd/GAMES.$V\n", 2},
        {"no volume length", "d.scl", sclWith({zeroLength}),
         "\nError: d.scl/GAMES.$V isn't a Vorlak archive!\n", 6},
        {"no archive mark: another file", "d.scl", sclWith({noMark}),
         "\nCreating Vorlak archive: GAMES   \n\n", 0},
        {"bad checksum", "d.scl", badScl,
         "\nError: damaged disk image d.scl: bad checksum (" + hex(le32(badScl, end)) +
             " stored, " + hex(sclByteSum(badScl, end)) + " computed)\n",
         255},
        {"unknown disk type", "d.trd", noType,
         "\nError: damaged disk image d.trd: unknown disk type 0x00\n", 255},
        {"empty file", "d.trd", "",
         "\nError: damaged disk image d.trd: too short (0 bytes, at least 2304 needed)\n", 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const FileMap files = {{row.image, row.bytes}, {"A.$C", smallInputs().at("PROG.$B")}};
        dir.writeAll(files);
        const RunResult r = runVorlak(dir, {row.image + "/GAMES", "A.$C"});
        if (row.status == 0) {
            // Not an archive of that name: a new archive goes beside it.
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(r.out.starts_with(Banner + row.out)) << r.out;
            EXPECT_EQ(sclFiles(dir.read(row.image)).size(), 2u);
            continue;
        }
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, Banner + row.out);
        expectFiles(dir, files);
    }
}

// The files of one image packed into an archive written into another image, or into the same
// one: the archive is the one the Hobeta form gets, and the image's files stay.
TEST(ImageWrite, PackedFromAnImageIntoAnImage) {
    const std::vector<std::string> files = {
        smallInputs().at("SCREEN.$C"), smallInputs().at("PROG.$B"), smallInputs().at("NOISE.$C")};
    for (const bool trd : {true, false}) {
        SCOPED_TRACE(trd ? ".trd" : ".scl");
        const std::string source = trd ? "src.trd" : "src.scl";
        TwinRuns twin;
        twin.write({{source, imageWith(files, trd)}});
        ASSERT_EQ(twin.run("out.scl", "GAMES", {source + "/*"}).status, 0);
        EXPECT_TRUE(readerVolumes(twin.image.read("out.scl"), false, "GAMES   ") ==
                    hobetaVolumes(twin.hobeta, "GAMES"));

        TempDir same;
        same.write(source, imageWith(files, trd));
        const RunResult r = runVorlak(same, {source + "/PACKED", source + "/*"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string after = same.read(source);
        const std::vector<CatalogueFile> now = diskFiles(after, trd);
        ASSERT_EQ(now.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(hobetaOf(now[i]) == files[i]);
        // The same entries as GAMES, under the other name.
        const std::string games = twin.hobeta.read("GAMES.$V");
        EXPECT_EQ(now[3].fields.substr(0, 8), "PACKED  ");
        EXPECT_EQ(now[3].fields.substr(8), games.substr(8, 5) + games[14]);
        EXPECT_TRUE(now[3].data == games.substr(17));
    }
}

TEST(ImageWrite, OtherNamesKeepTheirMeaning) {
    const std::string prog = smallInputs().at("PROG.$B");
    // A directory named like an image is a directory.
    TempDir dir;
    dir.write("x.trd/keep", "k");
    dir.write("A.$B", prog);
    RunResult r = runVorlak(dir, {"x.trd/GAMES", "A.$B"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.files().count("x.trd/GAMES.$V"), 1u);
    // An image in a directory that is not there cannot be made.
    r = runVorlak(dir, {"no/d.trd/GAMES", "A.$B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.out.ends_with("\nFatal Error: Can't create/update no/d.trd\n")) << r.out;
    // A new archive may not take the name of another one in the image.
    r = runVorlak(dir, {"d.scl/ONE", "A.$B"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string image = dir.read("d.scl");
    r = runVorlak(dir, {"-name", "ONE", "d.scl/TWO", "A.$B"});
    EXPECT_EQ(r.status, 255);
    // Said before anything is packed.
    EXPECT_EQ(r.out, Banner + "\nError: -name ONE differs from TWO, the archive's name in d.scl\n");
    EXPECT_TRUE(dir.read("d.scl") == image);
    // -name gives a new archive in an image its case, and a new .trd its label.
    r = runVorlak(dir, {"-name", "LABEL", "l.trd/label", "A.$B"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string labelled = dir.read("l.trd");
    EXPECT_EQ(labelled.substr(0x8F5, 8), "LABEL   ");
    EXPECT_EQ(labelled.substr(0, 8), "LABEL   ");
    // The image the archive goes into is never packed into it, however a pattern reaches it.
    TempDir own;
    own.write("A.$B", prog);
    ASSERT_EQ(runVorlak(own, {"d.trd/GAMES", "*"}).status, 0);
    for (const char* pattern : {"*", "./d.trd", "d.*"}) {
        SCOPED_TRACE(pattern);
        const std::string before = own.read("d.trd");
        r = runVorlak(own, {"d.trd/GAMES", pattern});
        EXPECT_EQ(r.out.find("Adding: d "), std::string::npos) << r.out;
        if (std::string(pattern) != "*") {
            EXPECT_EQ(r.status, 10) << r.out;
            EXPECT_TRUE(own.read("d.trd") == before);
        }
    }
    // Nothing added: the image is not made.
    r = runVorlak(dir, {"new.trd/GAMES", "none*"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(dir.files().count("new.trd"), 0u);
}

// "********" names the later volumes of every series on a disk, never an archive: a volume 1
// that begins with an entry is not loaded and replaced as an archive of that name, and no new
// archive is given the name.
TEST(ImageWrite, TheNameOfLaterVolumesNamesNoArchive) {
    TempDir dir;
    dir.write("b1.bin", noiseBytes(65280 - 22, 1)); // its entry fills volume 0 exactly
    dir.write("b2.bin", noiseBytes(3000, 2));
    dir.write("A.$B", smallInputs().at("PROG.$B"));
    ASSERT_EQ(runVorlak(dir, {"x.trd/GAMES", "b1.bin", "b2.bin"}).status, 0);
    const std::string image = dir.read("x.trd");
    RunResult r = runVorlak(dir, {"x.trd/********", "A.$B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, Banner + "\nError: x.trd/******** names no archive: a name in a disk image "
                              "can't hold * or ?\n");
    EXPECT_TRUE(dir.read("x.trd") == image);
    r = runVorlak(dir, {"-name", "********", "new.scl/x", "A.$B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.out.ends_with("\nError: -name ******** differs from x, the archive's name in "
                                "new.scl\n"))
        << r.out;
    EXPECT_EQ(dir.files().count("new.scl"), 0u);
}

// A '/' typed twice before the archive's name still names the image, as it does in patterns.
TEST(ImageWrite, ASlashTypedTwiceNamesTheSameImage) {
    TempDir dir;
    dir.write("A.$B", smallInputs().at("PROG.$B"));
    ASSERT_EQ(runVorlak(dir, {"one.trd/GAMES", "A.$B"}).status, 0);
    const RunResult r = runVorlak(dir, {"two.trd//GAMES", "A.$B"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(dir.files().count("two.trd"), 1u);
    EXPECT_TRUE(dir.read("two.trd") == dir.read("one.trd"));
    // Loaded from the image again: the entry is replaced, not added a second time.
    ASSERT_EQ(runVorlak(dir, {"two.trd//GAMES", "A.$B"}).status, 0);
    ASSERT_EQ(runVorlak(dir, {"one.trd/GAMES", "A.$B"}).status, 0);
    EXPECT_TRUE(dir.read("two.trd") == dir.read("one.trd"));
}

// An archive's old volumes that are the disk's last files give their entries and sectors back,
// as TR-DOS does with the last file deleted: an update that fits only in them is written there,
// and every file before them keeps its entry and its sectors.
TEST(ImageWrite, OldVolumesAtTheEndOfADiskAreTakenAgain) {
    TwinRuns twin;
    twin.write(seriesInputs());
    ASSERT_EQ(runVorlak(twin.hobeta, {"GAMES", "n0.bin", "n1.bin", "n2.bin"}).status, 0);
    const std::vector<std::string> oldVolumes = hobetaVolumes(twin.hobeta, "GAMES");
    ASSERT_EQ(oldVolumes.size(), 2u);
    // A loader, a deleted file, large files that leave too little room for the new series
    // unless the old one's sectors are counted, then the old series.
    std::vector<std::string> files = {hobetaFile("LOADER", 'B', 10, 10, 1, "10 RANDOMIZE USR 0"),
                                      hobetaFile("GONE", 'C', 0, 2560, 10, "gone")};
    for (int i = 0; i < 7; ++i) {
        const unsigned sectors = i < 6 ? 255 : 250;
        files.push_back(hobetaFile(numbered("BIG", i), 'C', 0, sectors * 256, sectors,
                                   compressible(sectors * 256, static_cast<char>('a' + i))));
    }
    const std::size_t kept = files.size();
    files.insert(files.end(), oldVolumes.begin(), oldVolumes.end());
    std::string old = trdWith(files, "DISK    ");
    old[16] = 0x01; // GONE
    old[0x8F4] = 1;
    twin.image.write("d.trd", old);

    const RunResult r = twin.run("d.trd", "GAMES", {"n3.bin", "n4.bin"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> volumes = hobetaVolumes(twin.hobeta, "GAMES");
    ASSERT_EQ(volumes.size(), 3u);
    const unsigned oldStart = 16 + 1 + 10 + 6 * 255 + 250;
    unsigned newSectors = 0;
    for (const std::string& v : volumes) newSectors += byteAt(v, 14);
    // Without the old sectors it would not fit.
    ASSERT_GT(newSectors, 2560 - oldStart - byteAt(oldVolumes[0], 14) - byteAt(oldVolumes[1], 14));

    std::string expected = old;
    unsigned position = oldStart;
    for (std::size_t k = 0; k < volumes.size(); ++k) {
        const std::string& v = volumes[k];
        std::string entry = v.substr(0, 13) + v[14];
        entry += static_cast<char>(position % 16);
        entry += static_cast<char>(position / 16);
        expected.replace((kept + k) * 16, 16, entry);
        expected.replace(position * 256, byteAt(v, 14) * 256u, v.substr(17));
        position += byteAt(v, 14);
    }
    expected[0x8E1] = static_cast<char>(position % 16);
    expected[0x8E2] = static_cast<char>(position / 16);
    expected[0x8E4] = static_cast<char>(kept + volumes.size());
    putLe16(expected, 0x8E5, 2560 - position);
    // The deleted count stays: the old volumes were given back, not marked deleted.
    EXPECT_TRUE(twin.image.read("d.trd") == expected);
}

// Wildcards where the archive's name goes in an image ("disk.trd/*" typed without an archive
// in front) are refused before anything is read or written; in a folder "*" is a name.
TEST(ImageWrite, AWildcardInAnImagePlaceIsRefused) {
    const FileMap files = {{"s2.trd", trdWith({smallInputs().at("PROG.$B")}, "DISK    ")},
                           {"x.$C", smallInputs().at("SCREEN.$C")}};
    for (const char* typed : {"s2.trd/*", "s2.trd/GAM?S", "*.trd/GAMES", "s?.trd/GAMES"}) {
        SCOPED_TRACE(typed);
        TempDir dir;
        dir.writeAll(files);
        const RunResult r = runVorlak(dir, {typed, "x.$C"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, Banner + "\nError: " + typed +
                             " names no archive: a name in a disk image can't hold * or ?\n");
        expectFiles(dir, files);
    }
    TempDir dir;
    dir.writeAll(files);
    const RunResult r = runVorlak(dir, {"*", "x.$C"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.files().count("*.$V"), 1u);
}

// The image file and the archive's name in it are found in any case, as a volume file is: one
// match is taken, several are named and nothing is guessed.
TEST(ImageWrite, NamesInAnImageAreFoundInAnyCase) {
    TempDir made;
    made.write("A.$B", smallInputs().at("PROG.$B"));
    ASSERT_EQ(runVorlak(made, {"GAMES", "A.$B"}).status, 0);
    const std::string games = made.read("GAMES.$V");
    std::string otherCase = games;
    otherCase.replace(0, 5, "Games");
    resealHobeta(otherCase);
    const std::string input = smallInputs().at("NOISE.$C");

    // One image and one archive in another case: both are found, the archive keeps its name.
    TempDir dir;
    dir.write("d.trd", trdWith({games}, "DISK    "));
    dir.write("N.$C", input);
    RunResult r = runVorlak(dir, {"D.TRD/games", "N.$C"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nSearching Vorlak archive: GAMES   \n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.files().count("D.TRD"), 0u);
    std::vector<CatalogueFile> now = trdFiles(dir.read("d.trd"));
    ASSERT_EQ(now.size(), 1u); // the old volume was the last file
    EXPECT_EQ(now[0].fields.substr(0, 8), "GAMES   ");

    // Two archives that differ from the name typed only in case: neither is taken.
    const std::string two = trdWith({games, otherCase}, "DISK    ");
    dir.write("d.trd", two);
    r = runVorlak(dir, {"d.trd/games", "N.$C"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, Banner +
                         "\nError: no archive games in d.trd; these differ from it only in case: "
                         "GAMES, Games\n");
    EXPECT_TRUE(dir.read("d.trd") == two);
    // The name as stored is that archive, whatever else differs only in case.
    r = runVorlak(dir, {"d.trd/Games", "N.$C"});
    ASSERT_EQ(r.status, 0) << r.out;
    now = trdFiles(dir.read("d.trd"));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].fields.substr(0, 8), "GAMES   ");
    EXPECT_TRUE(now[0].data == games.substr(17));
    EXPECT_EQ(now[1].fields.substr(0, 8), "Games   ");

    // Two images that differ from the one typed only in case: neither is written.
    TempDir images;
    images.write("d.trd", two);
    images.write("D.trd", two);
    images.write("N.$C", input);
    const FileMap before = images.files();
    r = runVorlak(images, {"D.TRD/GAMES", "N.$C"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, Banner + "\nError: no disk image D.TRD/GAMES; these differ from it only in "
                              "case: D.trd, d.trd\n");
    expectFiles(images, before);
}

// Inside an image the name after '/' is the archive's name: -name may repeat it (in any case)
// but not name another archive.
TEST(ImageWrite, NameOptionCannotNameAnotherArchiveInAnImage) {
    TempDir dir;
    dir.write("A.$B", smallInputs().at("PROG.$B"));
    ASSERT_EQ(runVorlak(dir, {"d.trd/GAMES", "A.$B"}).status, 0);
    const std::string image = dir.read("d.trd");
    RunResult r = runVorlak(dir, {"-name", "FOO", "d.trd/GAMES", "A.$B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              Banner + "\nError: -name FOO differs from GAMES, the archive's name in d.trd\n");
    EXPECT_TRUE(dir.read("d.trd") == image);
    for (const char* same : {"GAMES", "games"}) {
        SCOPED_TRACE(same);
        r = runVorlak(dir, {"-name", same, "d.trd/GAMES", "A.$B"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\nSearching Vorlak archive: GAMES   \n"), std::string::npos);
        const std::vector<CatalogueFile> now = trdFiles(dir.read("d.trd"));
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].fields.substr(0, 8), "GAMES   ");
    }
}

} // namespace
} // namespace vorlak::test

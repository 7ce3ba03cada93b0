// Damaged and incomplete archives: every entry whose bytes are intact is listed, tested and
// extracted; every problem is one warning on standard error; nothing is written that its CRC
// did not confirm; the status says that damage was found.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

#include "hand_archive.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "test_data.h"
#include "text_count.h"

namespace vorlak::test {
namespace {

const std::string Searching = "\nSearching Vorlak archive: TESTS   \n\n";

// A small archive: A imploded, B imploded, C stored, and the offset of C's record.
struct Small {
    std::string bytes;
    std::size_t c = 0;
    Small() {
        bytes += entryRecord(plainEntry("A       ", textBytes(3000, 1)));
        bytes += entryRecord(plainEntry("B       ", textBytes(7000, 2)));
        c = bytes.size();
        bytes += entryRecord(plainEntry("C       ", noiseBytes(500, 3)));
    }
};

TEST(UnvorlakRecovery, SmallArchivesReadAsFarAsTheirBytesGo) {
    const Small small;
    FileMap cut = archiveFiles("t", "TESTS", small.bytes);
    cut["t.$V"].resize(cut["t.$V"].size() - 100);
    FileMap shortContent =
        archiveFiles("t", "TESTS", small.bytes.substr(0, small.bytes.size() - 10));
    const std::string big = small.bytes + entryRecord(plainEntry("BIG     ", noiseBytes(65000, 4)));
    FileMap noVolume1 = archiveFiles("t", "TESTS", big);
    noVolume1.erase("t.$V1");
    const std::string a = hobetaFile("A", 'C', 0, 3000, 12, textBytes(3000, 1));
    const std::string b = hobetaFile("B", 'C', 0, 7000, 28, textBytes(7000, 2));
    const std::string c = hobetaFile("C", 'C', 0, 500, 2, noiseBytes(500, 3));
    const std::string ListingRule = "----- ------ --- ------ ------ ------ ------------ -------- "
                                    "------------------\n";
    const std::string ListingHead =
        "Start Length Sec   Size Packed Saving Method       CRC-32   File\n" + ListingRule;
    const std::string LostBig =
        "Warning: no entry left whole matches BIG.$C: BIG.$C was lost in volume 1 (missing)\n";
    struct Row {
        const char* name;
        FileMap files;
        std::vector<std::string> args;
        std::string out, err;
        int status;
        FileMap extracted; // the files the run adds
    };
    const Row rows[] = {
        {"cut by 100 bytes",
         cut,
         {"-t", "t"},
         Searching + "    testing: A.$C               OK\n"
                     "    testing: B.$C               OK\n"
                     "    testing: C.$C               lost in volume 0 (its content ends inside "
                     "it)\n"
                     "1 of 3 tested entries failed.\n",
         "Warning: t.$V: cut short: 2716 of 2816 data bytes present\n"
         "Warning: C.$C: lost: the content of t.$V ends inside it\n",
         12,
         {}},
        {"content ends inside an entry",
         shortContent,
         {"-d", "o", "t"},
         Searching + " extracting: A.$C\n extracting: B.$C\n",
         "Warning: C.$C: lost: the content of t.$V ends inside it\n",
         12,
         {{"o/A.$C", a}, {"o/B.$C", b}}},
        {"volume 1 missing",
         noVolume1,
         {"t.$V0"},
         Searching + " extracting: A.$C\n extracting: B.$C\n extracting: C.$C\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n",
         12,
         {{"A.$C", a}, {"B.$C", b}, {"C.$C", c}}},
        {"quiet",
         noVolume1,
         {"-q", "-t", "t"},
         "    testing: BIG.$C             lost in volume 1 (missing)\n"
         "1 of 4 tested entries failed.\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n",
         12,
         {}},
        // The listing notes what was lost under its table.
        {"listing",
         noVolume1,
         {"-l", "t"},
         Searching + "Archive: t.$V0 (1 volume), internal name \"TESTS\"\n" + ListingHead +
             "    0   3000  12   3000    721  75.9% imploded 4KB 115F31C5 A.$C\n"
             "    0   7000  28   7000   1450  79.2% imploded 8K  A6E50E57 B.$C\n"
             "    0    500   2    500    500   0.0% stored       324FE657 C.$C\n" +
             ListingRule + "3 entries         10500   2671  74.5%\n" +
             "Lost: BIG.$C in volume 1 (missing)\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n",
         12,
         {}},
        // A NAME that matches only a lost entry is named as lost, where and why; a listing
        // and a test still report it, an extraction has nothing to write.
        {"listing a lost entry",
         noVolume1,
         {"-l", "t", "BIG.$C"},
         Searching + "Archive: t.$V0 (1 volume), internal name \"TESTS\"\n" + ListingHead +
             ListingRule + "0 entries             0      0   0.0%\n" +
             "Lost: BIG.$C in volume 1 (missing)\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n" + LostBig,
         12,
         {}},
        {"testing a lost entry",
         noVolume1,
         {"-t", "t", "B?G.$C"},
         Searching + "    testing: BIG.$C             lost in volume 1 (missing)\n"
                     "1 of 1 tested entry failed.\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n"
         "Warning: no entry left whole matches B?G.$C: BIG.$C was lost in volume 1 (missing)\n",
         12,
         {}},
        {"extracting a lost entry",
         noVolume1,
         {"-d", "o", "t", "A.$C", "big.$c", "-C"},
         Searching + " extracting: A.$C\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n"
         "Warning: no entry left whole matches big.$c: BIG.$C was lost in volume 1 (missing)\n",
         12,
         {{"o/A.$C", a}}},
        // -x leaves out a lost entry as it leaves out any other: no line for it, no warning.
        {"a lost entry left out",
         noVolume1,
         {"-t", "t", "-x", "BIG.$C", "NONE"},
         Searching + "    testing: A.$C               OK\n"
                     "    testing: B.$C               OK\n"
                     "    testing: C.$C               OK\n"
                     "No errors in 3 tested entries.\n",
         "Warning: BIG.$C: lost: it continues into volume 1, which is not found\n"
         "Warning: no entry matches -x NONE\n",
         12,
         {}},
        // Standard output carries the data of the entries that are there, and nothing else.
        {"pipe",
         shortContent,
         {"-p", "t"},
         textBytes(3000, 1) + textBytes(7000, 2),
         "Warning: C.$C: lost: the content of t.$V ends inside it\n",
         12,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.writeAll(row.files);
        RunResult r = runBinary(unvorlakBinary(), dir, row.args);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.status, row.status);
        FileMap expected = row.files;
        expected.insert(row.extracted.begin(), row.extracted.end());
        EXPECT_EQ(differences(dir.files(), expected), "");
    }
}

// The series of the damage table: twenty Hobeta files of every kind packed by vorlak into six
// volumes, with where each entry lies in the content.
struct Series {
    struct Entry {
        std::string name;               // as extracted: NAME.$C
        std::string file;               // the Hobeta file it was made from
        std::size_t begin = 0, end = 0; // its record in the content
    };
    FileMap volumes;
    std::vector<Entry> entries;

    Series() {
        TempDir dir;
        std::vector<std::string> names;
        for (unsigned i = 0; i < 20; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "F%02u", i);
            const std::size_t size = 3500 + (i * 7919) % 46000;
            std::string data = i % 3 != 1   ? noiseBytes(size, 300 + i)
                               : i % 2 == 1 ? textBytes(size, 300 + i)
                                            : highBytes(size, 300 + i);
            const auto sectors = static_cast<unsigned>((size + 255) / 256);
            const std::string file =
                hobetaFile(name, 'C', 32768, static_cast<unsigned>(size), sectors, data);
            dir.write(std::string(name) + ".$C", file);
            entries.push_back({std::string(name) + ".$C", file});
            names.push_back(std::string(name) + ".$C");
        }
        std::vector<std::string> args = {"-name", "TESTS", "big"};
        args.insert(args.end(), names.begin(), names.end());
        const RunResult made = runBinary(vorlakBinary(), dir, args);
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        for (const auto& [name, bytes] : dir.files()) {
            if (name.starts_with("big.$V")) volumes[name] = bytes;
        }
        std::size_t at = 0;
        const std::vector<EntryView> views = parseEntries(archiveContent(volumes, "big"));
        EXPECT_EQ(views.size(), entries.size());
        for (std::size_t i = 0; i < views.size() && i < entries.size(); ++i) {
            entries[i].begin = at;
            at += RecordHeaderSize + views[i].packedSize;
            entries[i].end = at;
        }
    }
};

std::string volumeName(std::size_t k) {
    return "big.$V" + std::to_string(k);
}

// One damage case: what it does to the files, which content bytes it spoils (the entries that
// hold none of them are intact), and a warning it must give.
struct Damage {
    std::string what;
    std::function<void(FileMap&)> apply;
    std::function<bool(std::size_t, std::size_t)> spoils; // a record [begin, end)
    std::string warning;
};

bool touches(std::size_t begin, std::size_t end, std::size_t from, std::size_t to) {
    return begin < to && from < end;
}

std::size_t volumeStart(std::size_t k) {
    return k * VolumeBytes;
}

std::vector<Damage> damages(const Series& series) {
    std::vector<Damage> list;
    const std::size_t volumes = series.volumes.size();
    for (std::size_t k = 0; k < volumes; ++k) {
        // Without the last volume, the one before it is full and its last entry runs on into
        // the lost one, or it ends at an entry and may be the archive's true end.
        const bool last = k + 1 == volumes;
        std::string lastWarning = "Warning: big.$V" + std::to_string(k - 1) +
                                  " is full: possibly incomplete: no volume " + std::to_string(k) +
                                  " found\n";
        for (const Series::Entry& e : series.entries) {
            if (e.begin < volumeStart(k) && volumeStart(k) < e.end) {
                lastWarning = "Warning: " + e.name + ": lost: it continues into volume " +
                              std::to_string(k) + ", which is not found\n";
            }
        }
        list.push_back({"volume " + std::to_string(k) + " deleted",
                        [k](FileMap& f) { f.erase(volumeName(k)); },
                        [k](std::size_t b, std::size_t e) {
                            return touches(b, e, volumeStart(k), volumeStart(k + 1));
                        },
                        last ? lastWarning
                             : "Warning: volume " + std::to_string(k) + " is missing: no " +
                                   volumeName(k) + "\n"});
    }
    for (std::size_t n : {1u, 255u, 1000u}) {
        list.push_back({"volume 2 cut by " + std::to_string(n) + " bytes",
                        [n](FileMap& f) { f[volumeName(2)].resize(VolumeFileBytes - n); },
                        [n](std::size_t b, std::size_t e) {
                            return touches(b, e, volumeStart(3) - n, volumeStart(3));
                        },
                        "Warning: big.$V2: cut short: " + std::to_string(VolumeBytes - n) +
                            " of 65280 data bytes present\n"});
    }
    for (std::size_t n : {1u, 17u}) {
        list.push_back({std::to_string(n) + " junk bytes after volume 1",
                        [n](FileMap& f) { f[volumeName(1)] += std::string(n, '\x1A'); },
                        [](std::size_t, std::size_t) { return false; },
                        "Warning: big.$V1: " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
                            " after the last sector, ignored\n"});
    }
    // Every byte is there, only in the wrong files: the volumes are put back in order.
    list.push_back({"volumes 2 and 3 swapped",
                    [](FileMap& f) { std::swap(f[volumeName(2)], f[volumeName(3)]); },
                    [](std::size_t, std::size_t) { return false; },
                    "Warning: big.$V3 follows big.$V1: the volumes are out of order; read in "
                    "this order\n"});
    list.push_back({"header byte of volume 2", [](FileMap& f) { f[volumeName(2)][3] = '+'; },
                    [](std::size_t, std::size_t) { return false; },
                    "Warning: big.$V2: header checksum is "});
    // A data byte in the middle of the entry that holds the middle of volume 1.
    const std::size_t flipped = volumeStart(1) + VolumeBytes / 2;
    list.push_back(
        {"data byte in volume 1",
         [flipped](FileMap& f) { f[volumeName(1)][17 + VolumeBytes / 2] ^= 0x10; },
         [flipped](std::size_t b, std::size_t e) { return touches(b, e, flipped, flipped + 1); },
         ""});
    // The packed size of the first entry that begins in volume 3.
    std::size_t victim = 0;
    while (victim < series.entries.size() && series.entries[victim].begin < volumeStart(3))
        ++victim;
    const std::size_t victimAt = series.entries[victim].begin;
    list.push_back({"packed size of an entry in volume 3",
                    [victimAt](FileMap& f) {
                        std::string& v = f[volumeName(3)];
                        const std::size_t at = 17 + victimAt - volumeStart(3) + RecordPackedSize;
                        v[at] = '\xFF';
                        v[at + 1] = '\xFF';
                    },
                    [victimAt](std::size_t b, std::size_t) { return b == victimAt; },
                    ": lost: its entry header at offset "});
    list.push_back({"length field of volume 1",
                    [](FileMap& f) {
                        std::string& v = f[volumeName(1)];
                        putLe16(v, 11, 65100);
                        resealHobeta(v);
                    },
                    [](std::size_t, std::size_t) { return false; },
                    "Warning: big.$V1: length field 65100, yet "});
    list.push_back({"mark of volume 4",
                    [](FileMap& f) {
                        std::string& v = f[volumeName(4)];
                        v[8] = 'W';
                        resealHobeta(v);
                    },
                    [](std::size_t, std::size_t) { return false; },
                    "Warning: big.$V4: no archive mark (\"********VRK\" at header bytes 0 to "
                    "10)\n"});
    return list;
}

// The damage table: for every case, every intact entry is listed, tested OK and extracted as
// it was packed; nothing else is extracted; the warning is given; the status is 12.
// The lines of a run's standard error that are warnings.
std::string warningLines(const std::string& err) {
    std::string warnings;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, 9, "Warning: ") == 0) warnings += err.substr(at, end - at);
        at = end;
    }
    return warnings;
}

TEST(UnvorlakRecovery, DamageTableOfASixVolumeSeries) {
    const Series series;
    ASSERT_EQ(series.volumes.size(), 6u) << "the series should have six volumes";
    std::printf("%-38s %6s %6s %6s %9s %6s %6s\n", "damage", "intact", "listed", "tested",
                "extracted", "lost", "status");
    for (const Damage& damage : damages(series)) {
        SCOPED_TRACE(damage.what);
        FileMap files = series.volumes;
        damage.apply(files);
        std::set<std::string> intact;
        for (const Series::Entry& e : series.entries) {
            if (!damage.spoils(e.begin, e.end)) intact.insert(e.name);
        }

        TempDir dir;
        dir.writeAll(files);
        const RunResult list = runBinary(unvorlakBinary(), dir, {"-l", "big"});
        const RunResult test = runBinary(unvorlakBinary(), dir, {"-t", "big"});
        const RunResult extract = runBinary(unvorlakBinary(), dir, {"-d", "out", "big"});
        std::size_t listed = 0;
        for (const std::string& name : intact) {
            EXPECT_EQ(count(list.out, " " + name + "\n"), 1u) << name << " not listed";
            listed += count(list.out, " " + name + "\n");
        }
        EXPECT_EQ(count(test.out, " OK\n"), intact.size()) << test.out;
        EXPECT_TRUE(test.out.ends_with(" tested entries failed.\n") ||
                    test.out.ends_with(" bytes hold no whole entry.\n") ||
                    test.out.ends_with(" missing volume are lost.\n") || intact.size() == 20)
            << test.out;

        std::size_t extracted = 0;
        for (const auto& [path, bytes] : dir.files()) {
            if (!path.starts_with("out/")) continue;
            ++extracted;
            const std::string name = path.substr(4);
            EXPECT_EQ(intact.count(name), 1u) << name << " should not be extracted";
            for (const Series::Entry& e : series.entries) {
                if (e.name == name) {
                    EXPECT_TRUE(bytes == e.file) << name << " differs";
                }
            }
        }
        EXPECT_EQ(extracted, intact.size());
        EXPECT_NE(extract.err.find(damage.warning), std::string::npos) << extract.err;
        // The same warnings; extraction alone adds an error line for an entry it leaves out.
        EXPECT_EQ(warningLines(test.err), warningLines(extract.err));
        // Whatever the test reports as lost, the listing notes under its table.
        EXPECT_EQ(count(list.out, "\nLost: "), count(test.out, " lost in volume ")) << list.out;
        // A listing does not test the entries: a damaged one alone gives no damage status.
        EXPECT_EQ(list.status, damage.warning.empty() ? 0 : 12);
        EXPECT_EQ(test.status, 12);
        EXPECT_EQ(extract.status, 12);
        std::printf("%-38s %6zu %6zu %6zu %9zu %6zu %6d\n", damage.what.c_str(), intact.size(),
                    listed, count(test.out, " OK\n"), extracted, count(list.out, "\nLost: "),
                    extract.status);
        std::printf("%s", extract.err.c_str()); // the warnings, under their case
    }
}

// The series itself, sound, loads as vorlak loads it: no warning, status 0; and with its last
// volume full and no successor, it is named as possibly incomplete, without a damage status.
TEST(UnvorlakRecovery, SoundSeriesAndAFullLastVolume) {
    const Series series;
    TempDir dir;
    dir.writeAll(series.volumes);
    RunResult r = runBinary(unvorlakBinary(), dir, {"-t", "big"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("No errors in 20 tested entries.\n")) << r.out;

    TempDir full;
    full.writeAll(archiveFiles("f", "TESTS", storedEntriesOfSize(2 * VolumeBytes, 5)));
    r = runBinary(unvorlakBinary(), full, {"-t", "f"});
    EXPECT_EQ(r.err, "Warning: f.$V1 is full: possibly incomplete: no volume 2 found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with(" tested entries.\n")) << r.out;
}

// Volumes that each begin with an entry: a damaged first entry of one is named as damaged and
// moves nothing, however plausible another volume's start is.
TEST(UnvorlakRecovery, DamagedEntryAtAVolumeStartMovesNoVolume) {
    const std::string content =
        storedEntriesOfSize(VolumeBytes, 10) + storedEntriesOfSize(VolumeBytes, 11) +
        storedEntriesOfSize(VolumeBytes, 12) + storedEntriesOfSize(3000, 13);
    FileMap files = archiveFiles("a", "TESTS", content);
    files["a.$V1"][17 + RecordHeaderSize + 5] ^= 0x01; // a data byte of volume 1's first entry
    TempDir dir;
    dir.writeAll(files);
    const RunResult r = runBinary(unvorlakBinary(), dir, {"-t", "a"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count(r.out, " bad CRC "), 1u) << r.out;
    EXPECT_TRUE(r.out.ends_with(" tested entries failed.\n")) << r.out;
    EXPECT_EQ(r.status, 12);
    // The listing keeps the entries in the order of the files.
    const std::vector<EntryView> entries = parseEntries(content);
    std::size_t at = 0;
    for (const EntryView& e : entries) {
        const std::size_t next = r.out.find("testing: " + e.name.substr(0, e.name.find(' ')), at);
        ASSERT_NE(next, std::string::npos) << e.name;
        at = next + 1;
    }
}

// Files that follow a last volume (an update stopped between its renames leaves one) are no
// part of the archive: noted, not read, and no damage.
TEST(UnvorlakRecovery, FileBehindTheLastVolumeIsNotRead) {
    FileMap files = archiveFiles("s", "TESTS", storedEntriesOfSize(70000, 6));
    files["s.$V2"] = volumeFile("********", storedEntry("STRAY", noiseBytes(300, 7)));
    TempDir dir;
    dir.writeAll(files);
    RunResult r = runBinary(unvorlakBinary(), dir, {"-t", "s"});
    EXPECT_EQ(r.err, "Warning: s.$V1 ends the archive (length 4720): s.$V2 and later files not "
                     "read\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("STRAY"), std::string::npos) << r.out;
}

// Without volume 0 the archive is still found by its later volumes; its name comes from the
// file name then.
TEST(UnvorlakRecovery, SeriesWithoutItsFirstVolume) {
    const std::string content =
        storedEntriesOfSize(VolumeBytes + 1000, 8) + storedEntriesOfSize(30000, 9);
    FileMap files = archiveFiles("g", "GAMES", content);
    files.erase("g.$V0");
    TempDir dir;
    dir.writeAll(files);
    RunResult r = runBinary(unvorlakBinary(), dir, {"-t", "g"});
    EXPECT_EQ(r.out.find("\nSearching Vorlak archive: g       \n\n"), 0u) << r.out;
    EXPECT_EQ(r.err.find("Warning: volume 0 is missing: no g.$V0\n"), 0u) << r.err;
    EXPECT_NE(r.out.find(" OK\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 12);

    // The heading names the files read, and -o writes over none of them.
    r = runBinary(unvorlakBinary(), dir, {"-l", "g"});
    EXPECT_NE(r.out.find("Archive: g.$V1 (1 volume), internal name \"g\"\n"), std::string::npos)
        << r.out;
    r = runBinary(unvorlakBinary(), dir, {"-o", "--scl", "g.$V1", "g"});
    EXPECT_NE(r.err.find("\nError: g.$V1 is a file of the archive being read; not replaced\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(dir.read("g.$V1"), files["g.$V1"]);

    // Without the first two volumes: one warning for both, and what lies wholly in the rest
    // is recovered.
    const std::string longer =
        storedEntriesOfSize(3 * VolumeBytes + 500, 16) + storedEntriesOfSize(VolumeBytes / 2, 17);
    FileMap later = archiveFiles("h", "GAMES", longer);
    ASSERT_EQ(later.size(), 4u);
    later.erase("h.$V0");
    later.erase("h.$V1");
    TempDir dir2;
    dir2.writeAll(later);
    r = runBinary(unvorlakBinary(), dir2, {"-p", "h"});
    EXPECT_EQ(r.err.find("Warning: volumes 0 to 1 are missing: no h.$V0 to h.$V1\n"), 0u) << r.err;
    std::string wanted;
    for (const EntryView& e : parseEntries(storedEntriesOfSize(VolumeBytes / 2, 17))) {
        wanted += e.data;
    }
    EXPECT_TRUE(r.out.ends_with(wanted)) << r.out.size();
    EXPECT_EQ(r.status, 12);
}

// Volumes found out of order are read in the order their entries need; the heading still
// names the files by their names, and a file behind the last volume is no part of it.
TEST(UnvorlakRecovery, HeadingNamesTheFilesRead) {
    const std::string content =
        storedEntriesOfSize(VolumeBytes + 1000, 14) + storedEntriesOfSize(VolumeBytes, 15);
    FileMap files = archiveFiles("o", "TESTS", content);
    ASSERT_EQ(files.size(), 3u);
    std::swap(files["o.$V1"], files["o.$V2"]);
    TempDir dir;
    dir.writeAll(files);
    RunResult r = runBinary(unvorlakBinary(), dir, {"-l", "o"});
    EXPECT_NE(r.err.find("the volumes are out of order"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Archive: o.$V0 to o.$V2 (3 volumes), internal name \"TESTS\"\n"),
              std::string::npos)
        << r.out;

    FileMap behind = archiveFiles("s", "TESTS", storedEntriesOfSize(70000, 6));
    behind["s.$V2"] = volumeFile("********", storedEntry("STRAY", noiseBytes(300, 7)));
    TempDir dir2;
    dir2.writeAll(behind);
    r = runBinary(unvorlakBinary(), dir2, {"-l", "s"});
    EXPECT_NE(r.out.find("Archive: s.$V0 to s.$V1 (2 volumes), internal name \"TESTS\"\n"),
              std::string::npos)
        << r.out;
    r = runBinary(unvorlakBinary(), dir2, {"-o", "--trd", "s.$V2", "s"});
    EXPECT_EQ(r.status, 13) << r.err;
    EXPECT_EQ(dir2.read("s.$V2"), behind["s.$V2"]);
}

} // namespace
} // namespace vorlak::test

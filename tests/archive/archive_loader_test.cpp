// Opening archives: the typed name and the form it finds, every check a volume must pass and
// the order they run in, entries across volumes, and the end of a series.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "archive_calls.h"

namespace vorlak {
namespace {

using test::entriesOfSize;
using test::entryBytes;
using test::loadArchive;
using test::LoadResult;
using test::noiseBytes;
using test::TempDir;
using test::volumeFile;

constexpr OpenOutcome Failed = OpenOutcome::Failed;

// A failure, and the volume it names.
void expectError(const LoadResult& loaded, ErrorCode code, const std::string& volume) {
    EXPECT_EQ(loaded.result.outcome, Failed);
    EXPECT_EQ(loaded.result.error, code);
    EXPECT_EQ(loaded.volume(), volume);
}

// The first volume passed its checks and gave the internal name the archive is shown with.
void expectNamedBy(const LoadResult& loaded, const std::string& name8) {
    EXPECT_TRUE(loaded.result.firstVolumeValid);
    EXPECT_EQ(loaded.internalName(), name8);
}

// The directory is empty, so openArchive finds neither form and returns New; what is left to check
// is the pair of names it leaves in the state.
TEST(ArchiveNaming, NewArchiveNameAndInternalName) {
    struct Case {
        const char* typed;
        const char* name;     // after openArchive
        const char* internal; // 8 characters
    };
    // A suffix counts only as .$V or .$v with at most one digit. The digit is dropped and the case
    // of the letter kept; disk.$V12 has two digits, so .$V is added after it. The internal name is
    // the part behind the last separator, cut at the last dot of what was typed, then cut or
    // padded with spaces to 8 characters: a.b.c gives a.b, although the file becomes a.b.c.$V.
    const Case cases[] = {
        {"arch", "arch.$V", "arch    "},
        {"arch.$V", "arch.$V", "arch    "},
        {"arch.$v", "arch.$v", "arch    "},
        {"arch.$V7", "arch.$V", "arch    "},
        {"Mixed.$v0", "Mixed.$v", "Mixed   "},
        {"disk.$V12", "disk.$V12.$V", "disk    "},
        {"disk.$VX", "disk.$VX.$V", "disk    "},
        {"disk.trd", "disk.trd.$V", "disk    "},
        {"a.b.c", "a.b.c.$V", "a.b     "},
        {"C:\\games\\mydisk.$V", "C:\\games\\mydisk.$V", "mydisk  "},
        {"drive:name", "drive:name.$V", "name    "},
        {"nine.$V\\arch", "nine.$V\\arch.$V", "arch    "},
        {"averylongname.$V", "averylongname.$V", "averylon"},
        {".$V", ".$V", "        "},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LoadResult loaded = loadArchive(dir.at(c.typed));
        EXPECT_EQ(loaded.result.outcome, OpenOutcome::New);
        EXPECT_EQ(loaded.name(), dir.at(c.name));
        EXPECT_EQ(loaded.archive->nameLength, loaded.name().size());
        EXPECT_EQ(loaded.archive->mode, VolumeMode::None);
        EXPECT_EQ(loaded.internalName(), c.internal);
        EXPECT_FALSE(loaded.result.firstVolumeValid);
    }
    // One directory can serve all the cases because opening a new archive creates no file.
    EXPECT_TRUE(dir.files().empty());
}

// Both forms are present with different names and content, so the result shows which one was read.
// B.$V7 loses its digit, and B.$V is then found before volume 0 is tried.
TEST(ArchiveNaming, OneFileIsLookedForFirstWhateverWasTyped) {
    TempDir dir;
    const std::string single = entryBytes("one");
    const std::string series = entryBytes("series");
    dir.write("B.$V", volumeFile("SINGLE", single));
    dir.write("B.$V0", volumeFile("SERIES", series));
    for (const char* typed : {"B", "B.$V", "B.$V0", "B.$V7"}) {
        SCOPED_TRACE(typed);
        LoadResult loaded = loadArchive(dir.at(typed));
        EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
        EXPECT_EQ(loaded.archive->mode, VolumeMode::Single);
        EXPECT_EQ(loaded.name(), dir.at("B.$V"));
        EXPECT_EQ(loaded.content(), single);
        expectNamedBy(loaded, "SINGLE  ");
    }
}

// Without a B.$V the search goes on to B.$V0. The 3 in B.$V3 does not pick a starting volume:
// loading begins at volume 0 all the same.
TEST(ArchiveNaming, SeriesIsFoundByVolumeZero) {
    TempDir dir;
    const std::string content = entryBytes("series");
    dir.write("B.$V0", volumeFile("SERIES", content));
    for (const char* typed : {"B", "B.$V", "B.$V3"}) {
        SCOPED_TRACE(typed);
        LoadResult loaded = loadArchive(dir.at(typed));
        EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
        EXPECT_EQ(loaded.archive->mode, VolumeMode::Multi);
        EXPECT_EQ(loaded.name(), dir.at("B.$V")); // the volumes' names are made from it
        EXPECT_EQ(loaded.content(), content);
        expectNamedBy(loaded, "SERIES  ");
    }
}

// One-file archives whose single volume breaks one or more of the checks.
TEST(VolumeChecks, EachCheckAndItsOrder) {
    // An entry of 22 + 100 bytes in one 256-byte sector, 273 bytes with the header. The edits
    // below rely on the header's layout: name in bytes 0 to 7, type in 8, start in 9 and 10,
    // length in 11 and 12 (low byte first), sizeLow in 13, sectors in 14, checksum in 15 and 16.
    const std::string valid = volumeFile("CHECKED", entryBytes(noiseBytes(100, 1)));
    struct Case {
        const char* what;
        std::string bytes;
        OpenOutcome outcome;
        ErrorCode code;
    };
    // Resealing leaves the edit as the only fault; otherwise the checksum would fail first and
    // hide the check under test. It is turned off where the checksum is the fault, and for the
    // 10-byte file, which has no bytes 15 and 16 to set.
    auto edit = [&](auto change, bool reseal = true) {
        std::string bytes = valid;
        change(bytes);
        if (reseal) test::resealHobeta(bytes);
        return bytes;
    };
    // The entry fills length exactly, its 22-byte header included, so length must be at least 22:
    // 257 gives 235 bytes of data in two sectors.
    auto withLength = [&](std::size_t length, std::size_t sectors) {
        return test::hobetaFile("CHECKED", 'V', 'R' | ('K' << 8), static_cast<unsigned>(length),
                                static_cast<unsigned>(sectors),
                                entryBytes(noiseBytes(length - 22, 2)));
    };
    const ErrorCode none{};
    // Faults in file size, checksum, sizeLow or sector count give InvalidHobeta and come before
    // those in length, type or start, which give NotVorlak. 65536 bytes are whole sectors, but 256
    // of them, one more than byte 14 can count. The length must need exactly the sectors stated:
    // 256 goes with one, 257 with two.
    const Case cases[] = {
        {"valid", valid, OpenOutcome::Loaded, none},
        {"17 + 65536 bytes", edit([](std::string& b) { b.resize(17 + 65536); }), Failed,
         ErrorCode::InvalidHobeta},
        {"17 + 300 bytes", edit([](std::string& b) { b.resize(17 + 300); }), Failed,
         ErrorCode::InvalidHobeta},
        {"17 + 0 bytes", edit([](std::string& b) { b.resize(17); }), Failed,
         ErrorCode::InvalidHobeta},
        {"shorter than a header", edit([](std::string& b) { b.resize(10); }, false), Failed,
         ErrorCode::InvalidHobeta},
        {"wrong checksum", edit([](std::string& b) { b[15] ^= 1; }, false), Failed,
         ErrorCode::InvalidHobeta},
        {"checksum wrong in its high byte only", edit([](std::string& b) { b[16] ^= 0x40; }, false),
         Failed, ErrorCode::InvalidHobeta},
        {"sizeLow not zero", edit([](std::string& b) { b[13] = 1; }), Failed,
         ErrorCode::InvalidHobeta},
        {"sectors not the size", edit([](std::string& b) { b[14] = 2; }), Failed,
         ErrorCode::InvalidHobeta},
        {"length 0, one sector", edit([](std::string& b) { b[11] = 0, b[12] = 0; }), Failed,
         ErrorCode::NotVorlak},
        // Accepted by the checks; one byte cannot hold an entry header, so the content ends early.
        {"length 1, one sector", edit([](std::string& b) { b[11] = 1, b[12] = 0; }), Failed,
         ErrorCode::UnexpectedEnd},
        {"length 256, one sector", withLength(256, 1), OpenOutcome::Loaded, none},
        {"length 257, one sector", edit([](std::string& b) { b[11] = 1, b[12] = 1; }), Failed,
         ErrorCode::NotVorlak},
        {"length 256, two sectors", edit([](std::string& b) {
             // File size and sector byte are raised together, so the size checks pass and only the
             // length, which needs a single sector, is wrong.
             b.resize(17 + 512);
             b[11] = 0, b[12] = 1, b[14] = 2;
         }),
         Failed, ErrorCode::NotVorlak},
        {"length 257, two sectors", withLength(257, 2), OpenOutcome::Loaded, none},
        {"type not V", edit([](std::string& b) { b[8] = 'C'; }), Failed, ErrorCode::NotVorlak},
        {"start not RK", edit([](std::string& b) { b[10] = 'X'; }), Failed, ErrorCode::NotVorlak},
        // Several faults: the first check to fail decides.
        {"wrong size and no mark", edit([](std::string& b) { b.resize(17 + 300), b[8] = 'C'; }),
         Failed, ErrorCode::InvalidHobeta},
        {"wrong checksum and length 0", edit([](std::string& b) { b[11] = 0, b[12] = 0; }, false),
         Failed, ErrorCode::InvalidHobeta},
        {"wrong size word and no mark", edit([](std::string& b) { b[13] = 1, b[9] = 0; }), Failed,
         ErrorCode::InvalidHobeta},
        {"length 0 and no mark", edit([](std::string& b) { b[11] = 0, b[12] = 0, b[8] = 'C'; }),
         Failed, ErrorCode::NotVorlak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("T.$V", c.bytes);
        LoadResult loaded = loadArchive(dir.at("T"));
        EXPECT_EQ(loaded.result.outcome, c.outcome);
        if (c.outcome == Failed) expectError(loaded, c.code, dir.at("T.$V"));
        // The name is taken from the header only once the volume passed every check.
        const bool passed = c.outcome == OpenOutcome::Loaded || c.code == ErrorCode::UnexpectedEnd;
        EXPECT_EQ(loaded.result.firstVolumeValid, passed);
        // Until a volume has passed, the internal name is the one made from the typed name, here
        // T.
        EXPECT_EQ(loaded.internalName(), passed ? "CHECKED " : "T       ");
        EXPECT_EQ(dir.read("T.$V"), c.bytes);
    }
}

TEST(VolumeChecks, LaterVolumeNeedsAsterisksAndItsOwnValidHeader) {
    // 70000 bytes make a volume 0 of 65280 and a volume 1 of 4720, so there is a B.$V1 to damage
    // while volume 0 stays valid.
    const std::string content = entriesOfSize(70000, 7);
    struct Case {
        const char* what;
        void (*change)(std::string& volume1);
        ErrorCode code;
    };
    // The first two edits reseal the header to get past the checksum and reach the name and the
    // mark; the last two are meant to fail before that.
    const Case cases[] = {
        {"name not asterisks",
         [](std::string& v) {
             v[0] = 'X';
             test::resealHobeta(v);
         },
         ErrorCode::NotVorlak},
        {"mark missing",
         [](std::string& v) {
             v[9] = 'r';
             test::resealHobeta(v);
         },
         ErrorCode::NotVorlak},
        {"wrong checksum", [](std::string& v) { v[15] ^= 0x10; }, ErrorCode::InvalidHobeta},
        {"wrong size", [](std::string& v) { v.resize(v.size() - 1); }, ErrorCode::InvalidHobeta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::FileMap files = test::archiveFiles("B", "MULTI", content);
        c.change(files["B.$V1"]);
        dir.writeAll(files);
        LoadResult loaded = loadArchive(dir.at("B"));
        expectError(loaded, c.code, dir.at("B.$V1"));
        expectNamedBy(loaded, "MULTI   "); // volume 0 was fine
    }
}

// Each name exists without being a readable volume, the dangling link included, so the outcome is
// a failure and not New. S has no S.$V, which takes the same check to volume 0 of a series.
TEST(VolumeChecks, VolumeThatIsNoRegularFileCannotBeOpened) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.at("D.$V").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.at("F.$V").c_str(), 0644), 0); // opening must not wait for a writer
    ASSERT_EQ(::symlink("nowhere", dir.at("L.$V").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.at("S.$V0").c_str(), 0755), 0);
    for (const char* base : {"D", "F", "L"}) {
        SCOPED_TRACE(base);
        LoadResult loaded = loadArchive(dir.at(base));
        expectError(loaded, ErrorCode::CantOpenArchive, dir.at(std::string(base) + ".$V"));
        EXPECT_FALSE(loaded.result.firstVolumeValid);
    }
    expectError(loadArchive(dir.at("S")), ErrorCode::CantOpenArchive, dir.at("S.$V0"));
}

TEST(VolumeChecks, NameBytesAreKeptAsStored) {
    TempDir dir;
    // The literal is split because a hex escape takes in every hex digit that follows: \x01
    // directly before B would be read as \x01B. The pieces make 8 bytes with control codes, a byte
    // above 0x7F and a trailing space, so no padding is added.
    std::string name = "A\x01"
                       "B\xE9"
                       "C"
                       "\x7F\x1F"
                       " ";
    dir.write("N.$V", volumeFile(name, entryBytes("x")));
    LoadResult loaded = loadArchive(dir.at("N"));
    EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    expectNamedBy(loaded, name); // exactly as in the header
}

TEST(LoadEntries, OneFileArchives) {
    struct Case {
        const char* what;
        std::string content;
        OpenOutcome outcome;
        ErrorCode code;
    };
    const std::string full = entriesOfSize(test::VolumeBytes, 3);
    // Where the content ends is told by the length in the header, not by the file's size, which is
    // rounded up to sectors. The cut entries hold 3 of 6 data bytes, 10 of 22 header bytes, and a
    // header whose 3 data bytes are absent. The full volume is 65280 bytes, the 255 sectors a
    // header can state.
    const Case cases[] = {
        {"a full volume", full, OpenOutcome::Loaded, {}},
        {"an empty entry at the end", entryBytes("abc") + entryBytes(""), OpenOutcome::Loaded, {}},
        {"ends inside the data", entryBytes("abcdef").substr(0, 25), Failed,
         ErrorCode::UnexpectedEnd},
        {"ends inside a header", entryBytes("abc") + std::string(10, 'h'), Failed,
         ErrorCode::UnexpectedEnd},
        {"ends after a header", entryBytes("abc") + entryBytes("def").substr(0, 22), Failed,
         ErrorCode::UnexpectedEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("one.$V", volumeFile("ONE", c.content));
        // A one-file archive never continues: a volume 0 beside it is not looked at.
        dir.write("one.$V0", "not an archive");
        LoadResult loaded = loadArchive(dir.at("one.$V"));
        EXPECT_EQ(loaded.result.outcome, c.outcome);
        if (c.outcome == Failed) {
            expectError(loaded, c.code, dir.at("one.$V"));
        } else {
            EXPECT_EQ(loaded.content(), c.content);
        }
        // The mode is set even when the load fails, since it follows from which file was found.
        EXPECT_EQ(loaded.archive->mode, VolumeMode::Single);
        expectNamedBy(loaded, "ONE     ");
    }
}

// Series made of content cut into volumes, of which only the first volumesKept are on disk.
TEST(LoadEntries, SeriesAndTheirEnd) {
    // The first entry's data runs on from volume 0 into volume 1.
    const std::string dataAcross =
        entryBytes(noiseBytes(65300, 3)) + entryBytes(noiseBytes(4656, 4));
    // The first entry ends 10 bytes before the end of volume 0: the next header runs on.
    const std::string headerAcross = entryBytes(noiseBytes(65280 - 22 - 10, 4)) +
                                     entryBytes(noiseBytes(4000, 5)) + entryBytes("");
    // Volume 0 ends exactly where an entry ends.
    const std::string boundary = entriesOfSize(65280, 6) + entriesOfSize(5000, 7);
    const std::string tenFull = entriesOfSize(652800, 8);
    // The last entry starts 100 bytes before the end of volume 9.
    const std::string pastNine = entriesOfSize(652800 - 100, 10) + entryBytes(noiseBytes(500, 5));
    struct Case {
        const char* what;
        std::string content;
        std::size_t volumesKept;
        OpenOutcome outcome;
        ErrorCode code;
        const char* errorName;
    };
    // In dataAcross the first entry takes 22 + 65300 bytes, so 42 of them lie in volume 1; in
    // headerAcross it ends at 65270, which splits the next header 10 to 12. Losing volume 1 is an
    // error in both, as an entry is left open, but not in boundary, where volume 0 is complete in
    // itself. pastNine needs 422 bytes beyond volume 9, the last a series can have, so the result
    // is TooLong.
    const Case cases[] = {
        {"65280 + 4720", dataAcross, 2, OpenOutcome::Loaded, {}, nullptr},
        {"65280 + 4720, random entries",
         entriesOfSize(70000, 9),
         2,
         OpenOutcome::Loaded,
         {},
         nullptr},
        {"a header across volumes", headerAcross, 2, OpenOutcome::Loaded, {}, nullptr},
        {"ten full volumes", tenFull, 10, OpenOutcome::Loaded, {}, nullptr},
        {"missing volume inside an entry", dataAcross, 1, Failed, ErrorCode::MissingVolume,
         "B.$V1"},
        {"missing volume inside a header", headerAcross, 1, Failed, ErrorCode::MissingVolume,
         "B.$V1"},
        {"missing volume at an entry boundary", boundary, 1, OpenOutcome::Loaded, {}, nullptr},
        {"entry continues past volume 9", pastNine, 10, Failed, ErrorCode::TooLong, "B.$V9"},
        {"last volume ends inside an entry", dataAcross.substr(0, 69000), 2, Failed,
         ErrorCode::UnexpectedEnd, "B.$V1"},
        {"last volume ends after a header", boundary.substr(0, 65280 + 22), 2, Failed,
         ErrorCode::MissingVolume, "B.$V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Cut to ten volumes of 65280 bytes, which shortens only pastNine, from 653222 bytes.
        test::FileMap files = test::archiveFiles("B", "SERIES", c.content.substr(0, 652800));
        for (std::size_t k = c.volumesKept; k < 10; ++k) files.erase("B.$V" + std::to_string(k));
        dir.writeAll(files);
        LoadResult loaded = loadArchive(dir.at("B"));
        EXPECT_EQ(loaded.result.outcome, c.outcome);
        EXPECT_EQ(loaded.archive->mode, VolumeMode::Multi);
        if (c.outcome == Failed) {
            expectError(loaded, c.code, dir.at(c.errorName));
        } else {
            // Only the boundary row loads with a volume taken away: 65280 of its 70280 bytes are
            // expected. The other loaded rows come back whole.
            const std::size_t kept = std::min(c.content.size(), c.volumesKept * test::VolumeBytes);
            EXPECT_TRUE(loaded.content() == c.content.substr(0, kept));
        }
        expectNamedBy(loaded, "SERIES  "); // from volume 0, which is valid in every case
    }
}

TEST(LoadEntries, DataThatDoesNotFitTheImage) {
    TempDir dir;
    dir.write("F.$V", volumeFile("FULL", entryBytes(noiseBytes(100, 11))));
    // The image is filled beforehand up to room bytes below its capacity, and loading appends from
    // there. With 10 left not even the 22-byte header fits and the position stays; with 50 the
    // header goes in and leaves 28, too few for the 100 bytes of data.
    for (std::uint32_t room : {10u, 50u}) {
        SCOPED_TRACE(room);
        auto archive = test::freshArchive(dir.at("F"));
        archive->image.appendPosition = ArchiveCapacity - room;
        LoadResult loaded = loadArchive(dir.at("F"), std::move(archive));
        expectError(loaded, ErrorCode::TooLong, dir.at("F.$V"));
        // The header fits in 50 bytes and stays; its data does not.
        EXPECT_EQ(loaded.archive->image.appendPosition,
                  ArchiveCapacity - room + (room >= 22 ? 22 : 0));
    }
}

// A directory in place of the first volume is an error, but here volume 0 ends with a whole entry,
// so a directory named B.$V1 counts as no further volume. 65280 bytes are already stored as a
// series, which is why the loader looks for a volume 1 at all.
TEST(LoadEntries, NextVolumeThatIsNotAFileEndsTheSeriesAtAnEntryBoundary) {
    TempDir dir;
    const std::string content = entriesOfSize(65280, 12);
    dir.writeAll(test::archiveFiles("B", "SERIES", content));
    ASSERT_EQ(::mkdir(dir.at("B.$V1").c_str(), 0755), 0);
    LoadResult loaded = loadArchive(dir.at("B"));
    EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    EXPECT_TRUE(loaded.content() == content);
}

} // namespace
} // namespace vorlak

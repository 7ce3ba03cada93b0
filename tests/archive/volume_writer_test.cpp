// Writing archives: one file or a series, the header of every file, the filler of the last
// sector, the file of the other form, and updates that fail without touching the old archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/volume_writer.h"
#include "archive_calls.h"

namespace vorlak {
namespace {

using test::archiveFiles;
using test::entriesOfSize;
using test::entryBytes;
using test::expectFiles;
using test::FileMap;
using test::loadArchive;
using test::LoadResult;
using test::noiseBytes;
using test::TempDir;
using test::volumeFile;

// openArchive on a directory without the archive: a new one.
std::unique_ptr<ArchiveState> newArchive(const TempDir& dir, const std::string& typed) {
    LoadResult loaded = loadArchive(dir.at(typed));
    EXPECT_EQ(loaded.result.outcome, OpenOutcome::New);
    return std::move(loaded.archive);
}

std::unique_ptr<ArchiveState> existingArchive(const TempDir& dir, const std::string& typed) {
    LoadResult loaded = loadArchive(dir.at(typed));
    EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    return std::move(loaded.archive);
}

// The archive W to update: a new one for oldSize 0, else one of oldSize content bytes.
std::unique_ptr<ArchiveState> archiveOfSize(const TempDir& dir, std::size_t oldSize) {
    if (oldSize == 0) return newArchive(dir, "W");
    dir.writeAll(archiveFiles("W", "OLD", entriesOfSize(oldSize, 1)));
    return existingArchive(dir, "W");
}

// Opens the archive afresh by the name typed, so this checks how its files are found as well as
// their content. The comparison is made outside the macro, which keeps up to 652800 bytes out of a
// failure message.
void expectLoadsBack(const TempDir& dir, const std::string& typed, const std::string& content) {
    LoadResult loaded = loadArchive(dir.at(typed));
    EXPECT_EQ(loaded.result.outcome, OpenOutcome::Loaded);
    EXPECT_TRUE(loaded.content() == content) << "content differs after loading back";
}

void expectWritten(const WriteResult& written) {
    EXPECT_EQ(written.outcome, WriteOutcome::Written) << written.volume.data();
}

// A failure of the kind given, naming the file it concerns.
void expectFailure(const WriteResult& written, WriteOutcome kind, const std::string& volume) {
    EXPECT_EQ(written.outcome, kind);
    EXPECT_EQ(std::string(written.volume.data()), volume);
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

TEST(WriteArchive, NewArchivesOfEverySize) {
    // A file holds at most 255 sectors of 256 bytes, 65280 in all. The sizes lie just below, at
    // and just above that limit; 22 is an entry without data, and 652800 fills ten volumes.
    for (std::size_t size : {22u, 100u, 65279u, 65280u, 65281u, 652800u}) {
        SCOPED_TRACE(size);
        TempDir dir;
        auto archive = newArchive(dir, "W");
        dir.write("W.$V0", "a stale volume 0"); // the other form of a one-file archive
        const std::string content = entriesOfSize(size, static_cast<std::uint32_t>(size));
        expectWritten(test::writeWith(*archive, content));
        FileMap expected = archiveFiles("W", "W", content);
        // From this size on the stale volume 0 has to be replaced by the first 65280 bytes of
        // content, not deleted as the other form.
        if (size >= 65280) expected["W.$V0"] = volumeFile("W", content.substr(0, 65280));
        expectFiles(dir, expected);
        expectLoadsBack(dir, "W", content);
    }
}

TEST(WriteArchive, HeaderFieldsOfTheFilesOfA65281ByteSeries) {
    TempDir dir;
    auto archive = newArchive(dir, "S");
    // The internal name is set apart from the typed S, padded with spaces to 8 bytes, so the
    // header shows which of the two it takes.
    archive->internalName = {'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};
    const std::string content = entriesOfSize(65281, 5);
    ASSERT_EQ(test::writeWith(*archive, content).outcome, WriteOutcome::Written);
    const std::string first = dir.read("S.$V0");
    const std::string second = dir.read("S.$V1");
    ASSERT_EQ(first.size(), 17u + 65280);
    ASSERT_EQ(second.size(), 17u + 256);
    EXPECT_EQ(first.substr(0, 11), "NAME    VRK");
    // The length is stored low byte first: 65280 is 0xFF00, hence 00 FF. The explicit size 4 is
    // needed because a string built from the literal alone would end at its first zero byte.
    EXPECT_EQ(first.substr(11, 4), std::string("\x00\xFF\x00\xFF", 4)); // 65280, 255 sectors
    EXPECT_EQ(second.substr(0, 11), "********VRK");
    EXPECT_EQ(second.substr(11, 4), std::string("\x01\x00\x00\x01", 4)); // length 1, 1 sector
    // One byte is left for volume 1 (65281 - 65280), yet it takes up a whole sector. The other 255
    // bytes are filler, zero here because nothing else was ever put into the image.
    EXPECT_EQ(second[17], content.back());
    EXPECT_EQ(second.substr(18), std::string(255, '\0'));
    // Sealing again changes nothing only if the stored checksum was right already.
    std::string resealed = second;
    test::resealHobeta(resealed);
    EXPECT_EQ(resealed, second);
}

TEST(WriteArchive, FillerOfTheLastSectorComesFromTheImage) {
    TempDir dir;
    auto archive = newArchive(dir, "F");
    // Bytes discarded by a rewind stay behind the content.
    const std::string discarded(300, '\xAA');
    ASSERT_EQ(archive->image.append(reinterpret_cast<const std::uint8_t*>(discarded.data()),
                                    discarded.size()),
              AppendResult::Appended);
    archive->image.rewind(0);
    const std::string content = entryBytes(noiseBytes(78, 1)); // 100 bytes
    ASSERT_EQ(test::writeWith(*archive, content).outcome, WriteOutcome::Written);
    const std::string file = dir.read("F.$V");
    ASSERT_EQ(file.size(), 17u + 256);
    EXPECT_EQ(file.substr(17, 100), content);
    // The filler starts at 17 + 100 and fills the sector: 256 - 100 = 156 bytes.
    EXPECT_EQ(file.substr(117), std::string(156, '\xAA'));
}

TEST(WriteArchive, OneFileGrowsIntoASeries) {
    TempDir dir;
    const std::string old = entriesOfSize(30000, 1);
    // The internal name differs from the file name, so the comparison below also shows that an
    // update keeps the name it loaded.
    dir.writeAll(archiveFiles("B", "GROWN", old));
    auto archive = existingArchive(dir, "B");
    // 30000 + 40000 bytes fill volume 0 with 65280 and leave 4720 for volume 1.
    const std::string added = entriesOfSize(40000, 2);
    ASSERT_EQ(test::writeWith(*archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, archiveFiles("B", "GROWN", old + added)); // B.$V is gone
    EXPECT_EQ(dir.read("B.$V1").size(), 17u + 4864);           // 4720 bytes in 19 sectors
    expectLoadsBack(dir, "B", old + added);
}

TEST(WriteArchive, SeriesTypedWithAVolumeDigitIsWrittenFromVolumeZero) {
    TempDir dir;
    const std::string old = entriesOfSize(70000, 3);
    dir.writeAll(archiveFiles("B", "SERIES", old));
    // The series has volumes 0 and 1 only, so the digit 3 names no file. It must neither stop the
    // load nor become the number at which writing starts.
    auto archive = existingArchive(dir, "B.$V3");
    const std::string added = entryBytes(noiseBytes(1000, 4));
    ASSERT_EQ(test::writeWith(*archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, archiveFiles("B", "SERIES", old + added));
    expectLoadsBack(dir, "B.$V3", old + added);
}

TEST(WriteArchive, ShortSeriesBecomesOneFile) {
    TempDir dir;
    const std::string old = entryBytes(noiseBytes(500, 5));
    dir.write("B.$v0", volumeFile("SHORT", old)); // the case of V is kept
    auto archive = existingArchive(dir, "B.$v");
    ASSERT_EQ(archive->mode, VolumeMode::Multi);
    // The entries take 522 and 322 bytes, 844 in all, which fit in one file. The archive was
    // loaded as a series, so its form is chosen anew from the size, and B.$v0 has to go.
    const std::string added = entryBytes(noiseBytes(300, 6));
    ASSERT_EQ(test::writeWith(*archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, {{"B.$v", volumeFile("SHORT", old + added)}});
}

TEST(WriteArchive, PermissionsOfNewAndReplacedFiles) {
    TempDir dir;
    // New files get 0666 less the umask: 0666 & ~027 is 0640. The umask belongs to the whole
    // process, so it is put back before the second half of the test makes its files.
    const mode_t previous = ::umask(027);
    auto fresh = newArchive(dir, "N");
    expectWritten(test::writeWith(*fresh, entryBytes("new")));
    ::umask(previous);
    EXPECT_EQ(modeOf(dir.at("N.$V")), 0640u);

    dir.writeAll(archiveFiles("R", "KEPT", entriesOfSize(70000, 7)));
    ASSERT_EQ(::chmod(dir.at("R.$V0").c_str(), 0604), 0);
    ASSERT_EQ(::chmod(dir.at("R.$V1").c_str(), 0620), 0);
    auto replaced = existingArchive(dir, "R");
    // 131000 bytes need two full volumes (130560) and 440 bytes in a third. Volumes 0 and 1
    // replace files and keep their modes, while volume 2 is new and follows the umask.
    expectWritten(test::writeWith(*replaced, entriesOfSize(61000, 8)));
    EXPECT_EQ(modeOf(dir.at("R.$V0")), 0604u);
    EXPECT_EQ(modeOf(dir.at("R.$V1")), 0620u);
    EXPECT_EQ(modeOf(dir.at("R.$V2")), 0666u & ~static_cast<unsigned>(previous));
}

TEST(WriteArchive, LinkToARegularFileIsUpdatedWhereItPoints) {
    TempDir dir;
    const std::string old = entriesOfSize(70000, 9);
    dir.writeAll(archiveFiles("store/B", "LINKED", old));
    // One link is relative and the other absolute. The relative one counts from the directory that
    // holds the link, not from the working directory of the test.
    ASSERT_EQ(::symlink("store/B.$V0", dir.at("B.$V0").c_str()), 0);
    ASSERT_EQ(::symlink(dir.at("store/B.$V1").c_str(), dir.at("B.$V1").c_str()), 0);
    auto archive = existingArchive(dir, "B");
    // The content grows to 72022 bytes and still takes two volumes, so each written name is a link
    // to an existing file.
    const std::string added = entryBytes(noiseBytes(2000, 10));
    ASSERT_EQ(test::writeWith(*archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, archiveFiles("store/B", "LINKED", old + added));
    for (const char* link : {"B.$V0", "B.$V1"}) {
        struct stat info {};
        // lstat looks at the link itself. Renaming a new file over the link's own name would have
        // put a regular file there.
        ASSERT_EQ(::lstat(dir.at(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is no longer a link";
    }
    expectLoadsBack(dir, "B", old + added);
}

TEST(WriteArchive, OtherFormThatIsTheWrittenFileStays) {
    TempDir dir;
    // B.$V leads to B.$V0: the one-file archive written through it must not be deleted as
    // "the other form".
    const std::string old = entryBytes(noiseBytes(400, 11));
    dir.write("B.$V0", volumeFile("SAME", old));
    ASSERT_EQ(::symlink("B.$V0", dir.at("B.$V").c_str()), 0);
    auto archive = existingArchive(dir, "B");
    // Both names exist here, and B.$V goes before B.$V0, so the archive counts as one file.
    ASSERT_EQ(archive->mode, VolumeMode::Single);
    const std::string added = entryBytes("more");
    ASSERT_EQ(test::writeWith(*archive, added).outcome, WriteOutcome::Written);
    expectFiles(dir, {{"B.$V0", volumeFile("SAME", old + added)}});
    expectLoadsBack(dir, "B", old + added);
}

// Final names that cannot take a file: the write stops before that volume, the previous
// archive stays exactly as it was and no temporary file remains.
TEST(WriteArchive, FinalNameThatIsNoRegularFile) {
    struct Case {
        const char* what;
        std::size_t oldSize; // 0: no archive yet
        std::size_t addedSize;
        const char* blocked; // made a directory, FIFO or link before writing
        // 'd' directory, 'f' FIFO, 'l' link to a directory, 's' link to volume 0, 'm' it and
        // volume 1 link to one missing file, 'i' link to a file, 'n' link to nowhere
        char kind;
    };
    // 140000 bytes, new or as 70000 + 70000, need volumes 0 to 2, the last with 9440 bytes. Volume
    // 2 is thus blocked only after two volumes that could be written, and those must not have
    // replaced anything either.
    const Case cases[] = {
        {"one file is a directory", 0, 100, "W.$V", 'd'},
        {"one file is a FIFO", 0, 100, "W.$V", 'f'},
        {"one file links to a directory", 0, 100, "W.$V", 'l'},
        {"volume 2 of a new series is a directory", 0, 140000, "W.$V2", 'd'},
        {"volume 2 of a growing series is a FIFO", 70000, 70000, "W.$V2", 'f'},
        {"volume 1 of a grown one-file archive is a directory", 30000, 40000, "W.$V1", 'd'},
        {"volume 1 leads to volume 0", 70000, 1000, "W.$V1", 's'},
        {"volumes 0 and 1 of a new series lead to one missing file", 0, 70000, "W.$V0", 'm'},
        // Names the archive does not have yet are never followed, wherever a link leads.
        {"new volume 2 of a growing series links to a file", 70000, 70000, "W.$V2", 'i'},
        {"volume 0 of a grown one-file archive links to a file", 30000, 40000, "W.$V0", 'i'},
        {"volume 1 of a grown one-file archive leads nowhere", 30000, 40000, "W.$V1", 'n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto archive = archiveOfSize(dir, c.oldSize);
        // The obstacle is set up after the archive was loaded, so the write cannot rely on what
        // the load saw. For 's' the loaded volume 1 stands at the name and has to make way for the
        // link; for a name not yet taken the unlink merely fails.
        const std::string blocked = dir.at(c.blocked);
        ::unlink(blocked.c_str());
        switch (c.kind) {
        case 'd': ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0); break;
        case 'f': ASSERT_EQ(::mkfifo(blocked.c_str(), 0644), 0); break;
        case 'l':
            ASSERT_EQ(::mkdir(dir.at("elsewhere").c_str(), 0755), 0);
            ASSERT_EQ(::symlink("elsewhere", blocked.c_str()), 0);
            break;
        case 's': ASSERT_EQ(::symlink("W.$V0", blocked.c_str()), 0); break;
        case 'm':
            ASSERT_EQ(::symlink("missing", blocked.c_str()), 0);
            ASSERT_EQ(::symlink("missing", dir.at("W.$V1").c_str()), 0);
            break;
        case 'i':
            dir.write("important", "not to be touched");
            ASSERT_EQ(::symlink("important", blocked.c_str()), 0);
            break;
        case 'n': ASSERT_EQ(::symlink("nowhere", blocked.c_str()), 0); break;
        }
        // Taken with the obstacle in place, so the comparison after the write covers the old
        // volumes, the file a link leads to and any file left over.
        const FileMap before = dir.files();
        const WriteResult written = test::writeWith(*archive, entriesOfSize(c.addedSize, 2));
        expectFailure(written, WriteOutcome::CantCreate, dir.at(c.blocked));
        expectFiles(dir, before);
    }
}

TEST(WriteArchive, DirectoryWithoutWritePermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const std::string old = entriesOfSize(70000, 3);
    dir.writeAll(archiveFiles("sub/B", "OLD", old));
    auto archive = existingArchive(dir, "sub/B");
    // Without write permission on the directory no file can be made or removed in it. It is given
    // back straight after the write, before the checks, so that the temporary directory can be
    // cleared even if one of them fails.
    ASSERT_EQ(::chmod(dir.at("sub").c_str(), 0555), 0);
    const WriteResult written = test::writeWith(*archive, entryBytes("more"));
    ::chmod(dir.at("sub").c_str(), 0755);
    // The added bytes belong at the end of volume 1, but the failure names volume 0, the first
    // file of the series to be written.
    expectFailure(written, WriteOutcome::CantCreate, dir.at("sub/B.$V0"));
    expectFiles(dir, archiveFiles("sub/B", "OLD", old));
}

TEST(WriteArchive, ReadOnlyArchiveIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const std::string old = entryBytes("old");
    dir.write("B.$V", volumeFile("OLD", old));
    // The mode of a file does not hinder a rename over it, as that depends on the directory, which
    // is writable here. The refusal must therefore come from a look at the old file itself.
    ASSERT_EQ(::chmod(dir.at("B.$V").c_str(), 0444), 0);
    auto archive = existingArchive(dir, "B");
    const WriteResult written = test::writeWith(*archive, entryBytes("more"));
    expectFailure(written, WriteOutcome::CantCreate, dir.at("B.$V"));
    expectFiles(dir, {{"B.$V", volumeFile("OLD", old)}});
}

// Writes that fail part-way, made real by a limit on the size of files the writer may write.
TEST(WriteArchive, WriteThatFailsPartWayLeavesTheOldArchive) {
    struct Case {
        const char* what;
        std::size_t oldSize; // 0: no archive yet
        std::size_t addedSize;
        std::uint64_t limit;
        const char* failing;
    };
    // The limit applies to each file by itself. The header takes 17 bytes, so 10 and 16 stop
    // within it. 65296 is 17 + 65279, which leaves out just the last data byte of a full volume 0.
    const Case cases[] = {
        {"header of a new one-file archive", 0, 100, 10, "W.$V"},
        {"data of a new series", 0, 140000, 30000, "W.$V0"},
        {"header of a one-file archive", 1000, 1000, 10, "W.$V"},
        {"data of a one-file archive", 1000, 1000, 1000, "W.$V"},
        {"data of a one-file archive growing into a series", 30000, 40000, 1000, "W.$V0"},
        {"header of a series", 70000, 1000, 16, "W.$V0"},
        {"data of a series", 70000, 70000, 65296, "W.$V0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto archive = archiveOfSize(dir, c.oldSize);
        const std::string added = entriesOfSize(c.addedSize, 2);
        // The content is added here and not in the child, so that the child has only the write
        // left to do under the limit.
        ASSERT_EQ(archive->image.append(reinterpret_cast<const std::uint8_t*>(added.data()),
                                        added.size()),
                  AppendResult::Appended);
        const FileMap before = dir.files();
        // The child prints the name the failure concerns and returns its kind.
        const test::ChildRun written = test::runWithFileSizeLimit(
            c.limit,
            [](void* state) {
                // The lambda takes the archive through the void pointer, as it captures nothing.
                // Only the exit status and the printed text come back from the child, so the
                // outcome travels as a number and the volume as output.
                const WriteResult result = writeArchive(*static_cast<ArchiveState*>(state));
                std::fputs(result.volume.data(), stdout);
                return static_cast<int>(result.outcome);
            },
            archive.get());
        EXPECT_EQ(written.status, static_cast<int>(WriteOutcome::WriteError));
        EXPECT_EQ(written.out, dir.at(c.failing));
        // Both a changed old volume and a half-written temporary file would show up against the
        // listing taken before the child ran.
        expectFiles(dir, before);
    }
}

} // namespace
} // namespace vorlak

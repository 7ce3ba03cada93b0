// Full disks. A size-limited tmpfs, mounted in a mount namespace of this test's own, fills up
// at every point of an update in turn: the first volume, a later one, a header, the data. Each
// run either writes the whole new archive or fails with its message and leaves every file of
// the previous archive as it was, with no temporary file. The same for unvorlak's extraction,
// also under a limit on the size of single files (RLIMIT_FSIZE; vorlak's writer under that
// limit is tested with the archive container).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include "cli/banner.h"
#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "reliability/privileged_checks.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

constexpr std::size_t Page = 4096;

// A private mount namespace for this test process, so the tmpfs is seen by it and its children
// only. False when the host does not allow it (no CAP_SYS_ADMIN): the tests are skipped.
bool privateMounts() {
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

// A tmpfs over dir, holding files, with exactly `room` bytes (rounded down to pages) free.
class SmallDisk {
  public:
    SmallDisk(const TempDir& dir, const FileMap& files, std::size_t room) : dir_(dir) {
        mounted_ = ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=16m") == 0;
        if (!mounted_) return;
        dir.writeAll(files);
        struct statvfs disk;
        ::statvfs(dir.path().c_str(), &disk);
        const std::size_t used = (disk.f_blocks - disk.f_bfree) * disk.f_frsize;
        const std::string size = "size=" + std::to_string(used + room / Page * Page);
        mounted_ = ::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT, size.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

  private:
    const TempDir& dir_;
    bool mounted_ = false;
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The entries of the archive base, as their names and data.
std::vector<std::pair<std::string, std::string>> entriesOf(const FileMap& files,
                                                           const std::string& base) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const EntryView& e : parseEntries(archiveContent(files, base))) {
        entries.emplace_back(e.name, e.data);
    }
    return entries;
}

// An update of a two-volume series that grows into a third volume, on a disk that has room
// for 0, 4096, 8192, ... bytes more: past the room for all three new volumes.
TEST(DiskFull, UpdateOfASeriesAtEveryPoint) {
    if (const std::string off = privilegedChecksOff(); !off.empty()) GTEST_SKIP() << off;
    if (!privateMounts()) GTEST_SKIP() << "no mount namespace for a small disk here";
    const std::string old = storedEntriesOfSize(100000, 21);
    FileMap files = archiveFiles("arch", "ARCH", old);
    files["GAME.$C"] = hobetaFile("GAME", 'C', 0, 60000, 235, noiseBytes(60000, 22));
    const std::size_t newVolumes = 17 + 65280 + 17 + 65280 + 17 + 256 * 117; // 160060 bytes
    int written = 0, failed = 0;
    for (std::size_t room = 0; room <= newVolumes + 2 * Page; room += Page) {
        SCOPED_TRACE("room " + std::to_string(room));
        TempDir dir;
        SmallDisk disk(dir, files, room);
        if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
        const ChildResult result = runChild(vorlakBinary(), dir, {"arch", "GAME.$C"});
        const FileMap after = dir.files();
        EXPECT_TRUE(leftovers(after).empty());
        if (result.status == 0) {
            ++written;
            auto entries = entriesOf(after, "arch");
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.back().first, "GAME    ");
            entries.pop_back();
            EXPECT_TRUE(entries == entriesOf(files, "arch")) << "the old entries stay as they were";
            EXPECT_EQ(after.count("arch.$V2"), 1u);
        } else {
            ++failed;
            EXPECT_EQ(result.status, 255);
            EXPECT_TRUE(endsWith(result.out, " (disk is fool?)\n") ||
                        result.out.find("\nFatal Error: Can't create/update ") != std::string::npos)
                << result.out;
            EXPECT_EQ(differences(after, files), "")
                << "the previous archive must stay byte for byte";
        }
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(failed, 30) << "the disk should have filled up at many points";
}

// unvorlak extracting five entries onto a disk that fills up: what it reports written is there
// whole, nothing else is, and no temporary file stays.
TEST(DiskFull, ExtractionAtEveryPoint) {
    if (const std::string off = privilegedChecksOff(); !off.empty()) GTEST_SKIP() << off;
    if (!privateMounts()) GTEST_SKIP() << "no mount namespace for a small disk here";
    std::string content;
    std::map<std::string, std::string> expected; // name -> the Hobeta file extraction gives
    for (int k = 0; k < 5; ++k) {
        const std::string name = "FILE" + std::to_string(k);
        const std::string data = noiseBytes(9000 + 2000 * static_cast<std::size_t>(k), 30 + k);
        content += storedEntry(name, data);
        expected[name + ".$C"] = hobetaFile(name, 'C', 0, static_cast<unsigned>(data.size()),
                                            static_cast<unsigned>((data.size() + 255) / 256), data);
    }
    const FileMap files = archiveFiles("arch", "ARCH", content);
    int partial = 0;
    for (std::size_t room = 0; room <= 80000; room += Page) {
        SCOPED_TRACE("room " + std::to_string(room));
        TempDir dir;
        SmallDisk disk(dir, files, room);
        if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
        const ChildResult result = runChild(unvorlakBinary(), dir, {"arch"});
        FileMap after = dir.files();
        EXPECT_TRUE(leftovers(after).empty());
        for (const auto& [name, bytes] : files) {
            EXPECT_EQ(after[name], bytes);
            after.erase(name);
        }
        for (const auto& [name, bytes] : after) {
            ASSERT_EQ(expected.count(name), 1u) << name;
            EXPECT_TRUE(bytes == expected[name]) << name << " is not whole";
            EXPECT_NE(result.out.find(" extracting: " + name + "\n"), std::string::npos);
        }
        if (after.size() == expected.size()) {
            EXPECT_EQ(result.status, 0);
        } else {
            ++partial;
            EXPECT_EQ(result.status, 13);
            EXPECT_NE(result.err.find("Error: can't write "), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(": No space left on device\n"), std::string::npos)
                << result.err;
        }
    }
    EXPECT_GT(partial, 10);
}

// A limit on the size of any one file: the entries that stay below it are extracted, each
// larger one fails on its own with a message, and none is left half written.
TEST(FileSizeLimit, ExtractionOfEntriesAboveAndBelowTheLimit) {
    const std::string small = noiseBytes(3000, 41), large = noiseBytes(20000, 42);
    TempDir dir;
    dir.writeAll(archiveFiles("arch", "ARCH",
                              storedEntry("SMALL", small) + storedEntry("LARGE", large) +
                                  storedEntry("SMALL2", small)));
    const FileMap before = dir.files();
    ChildOptions options;
    options.fileSizeLimit = 10000;
    const ChildResult result = runChild(unvorlakBinary(), dir, {"-d", "out", "arch"}, options);
    EXPECT_EQ(result.status, 13);
    EXPECT_EQ(result.err, "Error: can't write LARGE.$C: File too large\n");
    FileMap expected = before;
    expected["out/SMALL.$C"] = hobetaFile("SMALL", 'C', 0, 3000, 12, small);
    expected["out/SMALL2.$C"] = hobetaFile("SMALL2", 'C', 0, 3000, 12, small);
    EXPECT_EQ(differences(dir.files(), expected), "");
}

} // namespace
} // namespace vorlak::test

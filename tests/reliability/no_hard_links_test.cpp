// Updates and extraction on a file system without hard links and without exclusive renames: an
// exFAT file system, made in an image and mounted through FUSE from a loop device. Where the
// tools are missing or the host refuses the mount, the tests say so and are skipped.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "reliability/privileged_checks.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

// Runs a shell command quietly; true when it ends with status 0.
bool quietly(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// The first line a shell command prints, without its newline.
std::string firstLine(const std::string& command) {
    std::string line;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
        ::pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// An exFAT file system at dir/mnt for as long as the object lives.
class ExfatMount {
  public:
    explicit ExfatMount(const TempDir& dir) : mountPoint_(dir.at("mnt")) {
        const std::string image = dir.at("exfat.img");
        whyNot_ = privilegedChecksOff();
        if (!whyNot_.empty()) return;
        if (!quietly(
                "command -v mkfs.exfat && command -v mount.exfat-fuse && command -v losetup")) {
            whyNot_ = "mkfs.exfat, mount.exfat-fuse or losetup is missing (exfatprogs, exfat-fuse)";
            return;
        }
        if (!quietly("truncate -s 32M '" + image + "' && mkfs.exfat '" + image + "'") ||
            !quietly("mkdir '" + mountPoint_ + "'")) {
            whyNot_ = "the exFAT image could not be made";
            return;
        }
        loop_ = firstLine("losetup -f --show '" + image + "'");
        if (loop_.empty()) {
            whyNot_ = "no loop device for the exFAT image (the host refuses it)";
            return;
        }
        if (!quietly("mount.exfat-fuse '" + loop_ + "' '" + mountPoint_ + "'")) {
            whyNot_ = "the host refuses to mount exFAT through FUSE";
            return;
        }
        mounted_ = true;
    }
    ~ExfatMount() {
        if (mounted_) {
            for (int attempt = 0; attempt < 50 && !quietly("umount '" + mountPoint_ + "'");
                 ++attempt) {
                ::usleep(100000); // the file system is busy for a moment after a killed run
            }
        }
        if (!loop_.empty()) (void)quietly("losetup -d '" + loop_ + "'");
    }
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    const std::string& whyNot() const { return whyNot_; }

    // Removes everything in the file system's top directory.
    void clear() const {
        DIR* listing = ::opendir(mountPoint_.c_str());
        if (listing == nullptr) return;
        while (dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                (void)quietly("rm -rf '" + mountPoint_ + "/" + name + "'");
        }
        ::closedir(listing);
    }

  private:
    std::string mountPoint_;
    std::string loop_;
    bool mounted_ = false;
    std::string whyNot_;
};

// The files under mnt/, with the prefix taken off their names.
FileMap onMount(const TempDir& dir) {
    FileMap found;
    for (const auto& [name, bytes] : dir.files()) {
        if (name.compare(0, 4, "mnt/") == 0) found[name.substr(4)] = bytes;
    }
    return found;
}

std::string gameFile(const std::string& name, std::size_t n, std::uint32_t seed) {
    return hobetaFile(name, 'C', 0, static_cast<unsigned>(n),
                      static_cast<unsigned>((n + 255) / 256), noiseBytes(n, seed));
}

std::string loaded(const TempDir& dir, int& status) {
    const RunResult run = runBinary(unvorlakBinary(), dir, {"-p", "mnt/arch"});
    status = run.status;
    return run.out;
}

TEST(NoHardLinks, UpdatesGrowTheArchiveVolumeByVolume) {
    TempDir dir;
    ExfatMount exfat(dir);
    if (!exfat.whyNot().empty()) GTEST_SKIP() << exfat.whyNot();
    const std::size_t sizes[] = {3000, 60000, 65000, 20000};
    std::string expected;
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        SCOPED_TRACE("update " + std::to_string(k));
        std::string name = "F";
        name += std::to_string(k);
        dir.write("mnt/" + name + ".$C", gameFile(name, sizes[k], static_cast<std::uint32_t>(k)));
        expected += noiseBytes(sizes[k], static_cast<std::uint32_t>(k));
        const RunResult run = runBinary(vorlakBinary(), dir, {"mnt/arch", "mnt/" + name + ".$C"});
        EXPECT_EQ(run.status, 0) << run.out;
        int status = -1;
        EXPECT_TRUE(loaded(dir, status) == expected);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(leftovers(onMount(dir)), std::vector<std::string>{});
    }
    EXPECT_EQ(onMount(dir).count("arch.$V"), 0u);
    EXPECT_EQ(onMount(dir).count("arch.$V2"), 1u);
}

// A kill at the entry of each system call of an update that replaces a full volume and adds
// one: the archive loads as the old or the new one every time.
TEST(NoHardLinks, KilledAtEveryCallOfAnUpdate) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    TempDir dir;
    ExfatMount exfat(dir);
    if (!exfat.whyNot().empty()) GTEST_SKIP() << exfat.whyNot();
    const std::string old = storedEntriesOfSize(100000, 30);
    std::string oldData;
    for (const EntryView& e : parseEntries(old)) oldData += e.data;
    const std::string added = noiseBytes(60000, 31);
    FileMap before;
    for (const auto& [name, bytes] : archiveFiles("arch", "OLD", old))
        before["mnt/" + name] = bytes;
    before["mnt/GAME.$C"] = hobetaFile("GAME", 'C', 0, 60000, 235, added);
    bool finished = false;
    int killed = 0;
    for (int nth = 1; !finished; ++nth) {
        long call = -1;
        exfat.clear();
        dir.writeAll(before);
        ChildOptions options;
        options.intervention = killAtCallWithoutLinks(nth, &call);
        const ChildResult run = runChild(vorlakBinary(), dir, {"mnt/arch", "mnt/GAME.$C"}, options);
        if (run.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
        SCOPED_TRACE("killed before call " + std::to_string(nth) + " (system call " +
                     std::to_string(call) + ")");
        finished = !run.intervened;
        if (!finished) ++killed;
        int status = -1;
        const std::string data = loaded(dir, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(data == oldData || data == oldData + added)
            << "loaded " << data.size() << " bytes; old " << oldData.size() << ", new "
            << oldData.size() + added.size();
        if (finished) {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_TRUE(data == oldData + added);
        }
    }
    EXPECT_GT(killed, 50);
    RecordProperty("kill points", killed);
}

// An extraction killed at the entry of each system call in turn, then run again without -o: the
// rerun clears the placeholder and temporaries the killed run left and ends with what one whole
// run gives; a disk image already whole is refused as any file there is.
TEST(NoHardLinks, ARerunFinishesAKilledExtraction) {
    if (!canFailSystemCalls()) GTEST_SKIP() << "no system call faults on this host";
    TempDir dir;
    ExfatMount exfat(dir);
    if (!exfat.whyNot().empty()) GTEST_SKIP() << exfat.whyNot();
    std::string content;
    for (std::uint32_t k = 0; k < 3; ++k) {
        content += storedEntry("FILE" + std::to_string(k), noiseBytes(1500 + 300 * k, 60 + k));
    }
    const FileMap archive = archiveFiles("arch", "ARCH", content);
    const std::vector<std::vector<std::string>> commands = {
        {"-d", "out", "arch"}, {"--trd", "disk.trd", "arch"}, {"--scl", "disk.scl", "arch"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        TempDir whole;
        whole.writeAll(archive);
        ASSERT_EQ(runBinary(unvorlakBinary(), whole, command).status, 0);
        const FileMap expected = whole.files();
        bool finished = false;
        int killed = 0;
        for (int nth = 1; !finished; ++nth) {
            long call = -1;
            exfat.clear();
            for (const auto& [name, bytes] : archive) dir.write("mnt/" + name, bytes);
            ChildOptions options;
            options.intervention = killAtCall(nth, false, &call);
            std::vector<std::string> onMountCommand = command;
            onMountCommand[1] = "mnt/" + command[1];
            onMountCommand[2] = "mnt/" + command[2];
            const ChildResult run = runChild(unvorlakBinary(), dir, onMountCommand, options);
            if (run.traceRefused) GTEST_SKIP() << "this host does not allow ptrace";
            SCOPED_TRACE("killed before call " + std::to_string(nth) + " (system call " +
                         std::to_string(call) + ")");
            finished = !run.intervened;
            if (!finished) ++killed;
            FileMap left = onMount(dir);
            for (const std::string& name : leftovers(left)) left.erase(name);
            const bool imageDone = command[0] != "-d" && left == expected;
            const RunResult again = runBinary(unvorlakBinary(), dir, onMountCommand);
            EXPECT_EQ(again.status, imageDone ? 13 : 0) << again.err;
            EXPECT_EQ(differences(onMount(dir), expected), "");
        }
        EXPECT_GT(killed, 10);
        RecordProperty("kill points, " + command[0], killed);
    }
}

// Extraction without -o: every file arrives, and a file that is there already stays as it was,
// exactly as on an ordinary file system.
TEST(NoHardLinks, ExtractionNeverReplacesAFile) {
    TempDir dir;
    ExfatMount exfat(dir);
    if (!exfat.whyNot().empty()) GTEST_SKIP() << exfat.whyNot();
    std::string content;
    for (std::uint32_t k = 0; k < 3; ++k) {
        std::string name = "FILE";
        name += std::to_string(k);
        content += storedEntry(name, noiseBytes(2000 + 100 * k, 40 + k));
    }
    FileMap archive = archiveFiles("arch", "ARCH", content);
    TempDir plain;
    plain.writeAll(archive);
    plain.write("out/FILE1.$C", "someone else's");
    const RunResult expected = runBinary(unvorlakBinary(), plain, {"-d", "out", "arch"});
    EXPECT_EQ(expected.status, 0) << expected.out;

    for (const auto& [name, bytes] : archive) dir.write("mnt/" + name, bytes);
    dir.write("mnt/out/FILE1.$C", "someone else's");
    const RunResult run = runBinary(unvorlakBinary(), dir, {"-d", "mnt/out", "mnt/arch"});
    EXPECT_EQ(run.status, expected.status) << run.out;
    EXPECT_EQ(differences(onMount(dir), plain.files()), "");
}

} // namespace
} // namespace vorlak::test

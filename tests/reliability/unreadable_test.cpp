// Archive volumes that are there but cannot be read: directories, FIFOs, files locked against
// reading, files without read permission, as the first volume and as a later one. Each load
// ends with its numbered message, no run stalls on a FIFO, and nothing is written over them.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/banner.h"
#include "reliability/child_run.h"
#include "reliability/leftovers.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

const std::string Banner = BannerText;
const std::string Game = hobetaFile("GAME", 'C', 0, 300, 2, noiseBytes(300, 1));

enum class Block { Directory, Fifo, Lease, NoPermission };

// Makes path unreadable in the given way. Returns false when that cannot be done here (the
// case is left out then); lease receives the lease to hold for the run. While it is held, any
// open of the file waits for the lease to end, the test's own opens too: release it first.
bool block(const std::string& path, Block how, std::unique_ptr<WriteLease>& lease) {
    switch (how) {
    case Block::Directory: ::unlink(path.c_str()); return ::mkdir(path.c_str(), 0755) == 0;
    case Block::Fifo: ::unlink(path.c_str()); return ::mkfifo(path.c_str(), 0644) == 0;
    case Block::Lease: lease = std::make_unique<WriteLease>(path); return lease->held();
    case Block::NoPermission: return ::chmod(path.c_str(), 0) == 0;
    }
    return false;
}

// Ends what block() did to a file that is still one, so the test can read it again.
void unblock(const std::string& path, Block how, std::unique_ptr<WriteLease>& lease) {
    lease.reset();
    if (how == Block::NoPermission) ::chmod(path.c_str(), 0644);
}

// The files expected after a run that changed nothing: those before the volume was blocked,
// less one that is no file any more.
FileMap unchanged(FileMap before, const std::string& volume, Block how) {
    if (how == Block::Directory || how == Block::Fifo) before.erase(volume);
    return before;
}

struct Program {
    const char* what;
    std::string binary;
    std::vector<std::string> args;
    bool diagnosticsOnStandardError = false; // unvorlak's; vorlak writes them to standard output
};

const std::string& diagnostics(const Program& program, const RunResult& result) {
    return program.diagnosticsOnStandardError ? result.err : result.out;
}

std::vector<Program> programs() {
    return {{"vorlak", vorlakBinary(), {"arch", "GAME.$C"}},
            {"unvorlak", unvorlakBinary(), {"-d", "out", "arch"}, true}};
}

void firstVolume(Block how, const char* what) {
    for (const Program& program : programs()) {
        for (const char* volume : {"arch.$V", "arch.$V0"}) {
            SCOPED_TRACE(std::string(program.what) + ", first volume " + volume + ", " + what);
            TempDir dir;
            dir.write("GAME.$C", Game);
            dir.write(volume,
                      archiveFiles("arch", "ARCH", storedEntry("OLD", "x")).begin()->second);
            const FileMap before = unchanged(dir.files(), volume, how);
            std::unique_ptr<WriteLease> lease;
            if (!block(dir.at(volume), how, lease)) GTEST_SKIP() << what << ": not here";
            const RunResult result = runBinary(program.binary, dir, program.args);
            unblock(dir.at(volume), how, lease);
            EXPECT_NE(diagnostics(program, result)
                          .find("\nError: can't open archive " + std::string(volume) + "\n"),
                      std::string::npos)
                << diagnostics(program, result);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(differences(dir.files(), before), "");
        }
    }
}

// Volume 1 of a series that an entry of volume 0 continues into: the volume is missing as far
// as the load can tell.
void laterVolumeAnEntryContinuesInto(Block how, const char* what) {
    const FileMap series = archiveFiles("arch", "ARCH", storedEntriesOfSize(70000, 5));
    for (const Program& program : programs()) {
        SCOPED_TRACE(std::string(program.what) + ", volume 1 an entry continues into, " + what);
        TempDir dir;
        dir.writeAll(series);
        dir.write("GAME.$C", Game);
        const FileMap before = unchanged(dir.files(), "arch.$V1", how);
        std::unique_ptr<WriteLease> lease;
        if (!block(dir.at("arch.$V1"), how, lease)) GTEST_SKIP() << what << ": not here";
        const RunResult result = runBinary(program.binary, dir, program.args);
        unblock(dir.at("arch.$V1"), how, lease);
        EXPECT_NE(diagnostics(program, result).find("\nError: probably missing volume arch.$V1\n"),
                  std::string::npos)
            << diagnostics(program, result);
        EXPECT_EQ(result.status, 4);
        EXPECT_EQ(differences(dir.files(), before), "");
    }
}

// Volume 1 after a full volume 0 that ends at an entry boundary. A file that is there but
// cannot be read is an error: taking the archive as ended there would let the update replace
// the volume and lose its entries. Something that is no file at all ends the series; the update
// then cannot put its volume 1 in that place and fails, leaving everything as it was.
void laterVolumeAtAnEntryBoundary(Block how, const char* what) {
    SCOPED_TRACE(std::string("volume 1 after an entry boundary, ") + what);
    const FileMap series =
        archiveFiles("arch", "ARCH", storedEntriesOfSize(65280, 6) + storedEntriesOfSize(3000, 7));
    TempDir dir;
    dir.writeAll(series);
    dir.write("GAME.$C", Game);
    const FileMap before = unchanged(dir.files(), "arch.$V1", how);
    std::unique_ptr<WriteLease> lease;
    if (!block(dir.at("arch.$V1"), how, lease)) GTEST_SKIP() << what << ": not here";
    const RunResult result = runBinary(vorlakBinary(), dir, {"arch", "GAME.$C"});
    unblock(dir.at("arch.$V1"), how, lease);
    const bool noFile = how == Block::Directory || how == Block::Fifo;
    const std::string message = noFile ? "\nFatal Error: Can't create/update arch.$V1\n"
                                       : "\nError: can't open archive arch.$V1\n";
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message) << result.out;
    EXPECT_EQ(result.status, noFile ? 255 : 1);
    EXPECT_EQ(differences(dir.files(), before), "");
    EXPECT_TRUE(leftovers(dir.files()).empty());
}

void everyCase(Block how, const char* what) {
    firstVolume(how, what);
    laterVolumeAnEntryContinuesInto(how, what);
    laterVolumeAtAnEntryBoundary(how, what);
}

TEST(UnreadableVolumes, Directory) {
    everyCase(Block::Directory, "a directory");
}
TEST(UnreadableVolumes, Fifo) {
    everyCase(Block::Fifo, "a FIFO");
}
TEST(UnreadableVolumes, LockedAgainstReading) {
    everyCase(Block::Lease, "a file under a write lease");
}
TEST(UnreadableVolumes, WithoutReadPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root (the lease case does)";
    everyCase(Block::NoPermission, "a file without read permission");
}

} // namespace
} // namespace vorlak::test

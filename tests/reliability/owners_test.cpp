// A file that an update replaces keeps its owner and group, and its mode, when the run may give
// them (root may): volumes and disk images alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "reliability/privileged_checks.h"
#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak::test {
namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

TEST(Owners, ReplacedFilesKeepTheirOwnerGroupAndMode) {
    if (const std::string off = privilegedChecksOff(); !off.empty()) GTEST_SKIP() << off;
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
    struct Case {
        const char* what;
        const char* archive; // as typed
        std::size_t size;    // bytes of the first file in it
        const char* file;    // the file replaced by the second update
    };
    const Case cases[] = {
        {"one file", "arch", 3000, "arch.$V"},
        {"last volume of a series", "arch", 70000, "arch.$V1"},
        {".trd image", "disk.trd/ARCH", 3000, "disk.trd"},
        {".scl image", "disk.scl/ARCH", 3000, "disk.scl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("F0", noiseBytes(c.size, 40));
        dir.write("F1", noiseBytes(500, 41));
        ASSERT_EQ(runBinary(vorlakBinary(), dir, {c.archive, "F0"}).status, 0);
        const std::string file = dir.at(c.file);
        ASSERT_EQ(::chown(file.c_str(), Nobody, NoGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        const RunResult run = runBinary(vorlakBinary(), dir, {c.archive, "F1"});
        EXPECT_EQ(run.status, 0) << run.out;
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, Nobody);
        EXPECT_EQ(after.st_gid, NoGroup);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_NE(runBinary(unvorlakBinary(), dir, {"-l", c.archive}).out.find(" F1"),
                  std::string::npos);
    }
}

} // namespace
} // namespace vorlak::test

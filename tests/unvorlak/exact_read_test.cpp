// Reading exactly: an entry's size holds only where its stream ends, headers vorlak cannot have
// written are no entries, and an entry whose size field grew does not hide the entries behind it.
#include <gtest/gtest.h>

#include "hand_archive.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "test_data.h"

namespace vorlak::test {
namespace {

// A plain file X.BIN gets type 'B' and start 0, so its size may be start + 4 or its length.
// After FF FF FF FF the running CRC is 0, and zeros keep it 0: the 4 bytes have the CRC of all
// 43, and only the end of the stream tells them apart.
TEST(UnvorlakExactRead, ZerosAfterAZeroRunningCrcAreNotCutOff) {
    TempDir dir;
    const std::string data = std::string(4, '\xFF') + std::string(39, '\0');
    dir.write("X.BIN", data);
    ASSERT_EQ(runBinary(vorlakBinary(), dir, {"a", "X.BIN"}).status, 0);

    RunResult r = runUnvorlak(dir, {"-p", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data);
    r = runUnvorlak(dir, {"-l", "-q", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("    0     43   1     43 "), std::string::npos) << r.out;
    r = runUnvorlak(dir, {"-r", "-d", "out", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out/X.B"), data);
}

} // namespace
} // namespace vorlak::test

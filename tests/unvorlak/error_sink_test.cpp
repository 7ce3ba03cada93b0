// unvorlak's diagnostics can be switched off at their source for a harness that runs it in its
// own process: nothing reaches descriptor 2 then, and everything again once switched back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/console.h"
#include "unvorlak/unvorlak.h"

namespace vorlak {
namespace {

// Runs unvorlak on an archive that is not there and returns what it wrote to descriptor 2.
std::string errorsOfRunOnMissingArchive() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    std::fflush(stderr);
    const int savedError = ::dup(2);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[1]);
    const auto run = std::make_unique<UnvorlakRun>();
    const char* argv[] = {"unvorlak", "-l", "/nonexistent-dir/nosuch"};
    const int status = runUnvorlak(3, argv, *run);
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    EXPECT_NE(status, 0);
    return text;
}

TEST(UnvorlakErrorSink, SilencedRunsPrintNothingOnStandardError) {
    EXPECT_NE(errorsOfRunOnMissingArchive(), "");
    silenceErrorPrint(true);
    EXPECT_EQ(errorsOfRunOnMissingArchive(), "");
    silenceErrorPrint(false);
    EXPECT_NE(errorsOfRunOnMissingArchive(), "");
}

} // namespace
} // namespace vorlak

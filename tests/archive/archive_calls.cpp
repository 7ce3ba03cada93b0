/*
 * Runs the loader and the writer on an ArchiveState and gives tests a view of what came out. A
 * load takes over the state passed in, or makes a named one, runs openArchive on it and returns
 * state and result together. The same state can then go to writeWith, which adds bytes to its
 * image and writes it out. Apart from these, runWithFileSizeLimit calls a function in a forked
 * child and collects its output and exit status.
 */
#include "archive_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlak::test {

std::string LoadResult::content() const {
    return std::string(reinterpret_cast<const char*>(archive->image.bytes.data()),
                       archive->image.appendPosition);
}

std::string LoadResult::internalName() const {
    return std::string(reinterpret_cast<const char*>(archive->internalName.data()),
                       archive->internalName.size());
}

std::unique_ptr<ArchiveState> freshArchive(const std::string& typed) {
    auto archive = std::make_unique<ArchiveState>();
    EXPECT_TRUE(setArchiveName(*archive, typed.c_str()));
    return archive;
}

LoadResult loadArchive(const std::string& typed, std::unique_ptr<ArchiveState> archive) {
    LoadResult loaded;
    loaded.archive = archive != nullptr ? std::move(archive) : freshArchive(typed);
    auto readBuffer = std::make_unique<std::array<std::uint8_t, 65536>>();
    loaded.result = openArchive(*loaded.archive, *readBuffer);
    return loaded;
}

WriteResult writeWith(ArchiveState& archive, const std::string& appended) {
    EXPECT_EQ(archive.image.append(reinterpret_cast<const std::uint8_t*>(appended.data()),
                                   appended.size()),
              AppendResult::Appended);
    return writeArchive(archive);
}

ChildRun runWithFileSizeLimit(std::uint64_t limit, int (*body)(void*), void* context) {
    ChildRun result;
    int output[2];
    if (::pipe(output) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    // Text still buffered here would be copied into the child by the fork and flushed into the
    // pipe, so it would turn up in result.out.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(output[0]);
        ::close(output[1]);
        return result;
    }
    if (child == 0) {
        ::close(output[0]);
        ::dup2(output[1], STDOUT_FILENO);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(125);
        const int value = body(context);
        std::fflush(stdout);
        ::_exit(value & 0xFF);
    }
    ::close(output[1]);
    char buffer[4096];
    // Reads to the end of the pipe before waiting: a child that prints more than the pipe holds
    // blocks until someone reads, so with waitpid first neither process would go on.
    for (;;) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace vorlak::test

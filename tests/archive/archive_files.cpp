/*
 * Makes repeatable entry data, restores the checksum of an edited volume, and runs the loader and
 * the writer on an ArchiveState. The LoadResult of a load owns that state, so a test can read its
 * content or hand it on to writeWith for as long as the result lives. A forked child serves the
 * calls that need a file size limit, which leaves the test process itself unlimited.
 */
#include "archive_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlak::test {

namespace {

void putLe16(std::string& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A small replayable generator (xorshift32).
std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

std::string entriesOfSize(std::size_t size, std::uint32_t seed) {
    // The low bit keeps the state from being 0, a value xorshift never leaves; seeds 2 and 3
    // therefore give the same bytes.
    std::uint32_t state = seed | 1u;
    std::string content;
    char letter = 'A';
    while (content.size() < size) {
        const std::size_t remaining = size - content.size();
        // With 3000 bytes left, a draw of 2956 stays and leaves 22, an empty entry; 2957 would
        // leave 21, so it becomes 2978 and fills the rest.
        std::size_t packed = 1000 + nextRandom(state) % 40000;
        // Never leave a rest too short for another entry header.
        if (remaining < 22 + packed + 22) packed = remaining - 22;
        content += entryBytes(noiseBytes(packed, nextRandom(state)), letter);
        letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1);
    }
    return content;
}

void resealHobeta(std::string& file) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i) sum += static_cast<unsigned char>(file[i]);
    // Each byte counts 257 times plus its index, and the indexes 0 to 14 add up to 105. Fifteen
    // zero bytes thus give 105, stored as 0x69, 0x00.
    putLe16(file, 15, (sum * 257u + 105u) & 0xFFFFu);
}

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
    // A state passed in keeps its own name and append position; typed is then unused.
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
        // _exit does not flush stdio, so without this the text body printed would be lost.
        std::fflush(stdout);
        ::_exit(value & 0xFF);
    }
    ::close(output[1]);
    char buffer[4096];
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
    // -1 lies outside 0..255, so a killed child is not mistaken for a value body returned.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace vorlak::test

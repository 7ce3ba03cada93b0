/*
 * Carries out opening, reading, writing, flushing and renaming with POSIX calls, each first
 * consulting one plan of faults shared by the whole process. Reads and writes draw on separate
 * byte budgets that shrink from call to call, so a fault can strike long after it was armed. An
 * armed fault is reported just as a failed system call is, by false or a short count.
 */
#include "fault_seams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

// How many of n bytes the budget lets through; takes them from it.
std::size_t allowed(std::int64_t& budget, std::size_t n) {
    if (budget < 0) return n;
    // A budget of 10 grants requests of 7, 7 and 7 as 7, 3 and 0. The grant is at most the budget,
    // so a spent budget stays at 0 and never turns into the negative value that means no limit.
    const auto granted = std::min<std::size_t>(n, static_cast<std::size_t>(budget));
    budget -= static_cast<std::int64_t>(granted);
    return granted;
}

} // namespace

bool openForReading(File& file, const char* path) {
    file.fd = -1;
    if (test::faultPlan().unopenable == path) return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The type is
    // checked next, and the flag is cleared again for a regular file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    file.fd = fd;
    return true;
}

std::size_t readBytes(File& file, void* destination, std::size_t n) {
    // The budget pays for the bytes asked for, not those delivered: asking for 100 bytes of a
    // 30-byte file uses up 100.
    const std::size_t wanted = allowed(test::faultPlan().readBudget, n);
    std::size_t total = 0;
    while (total < wanted) {
        const ssize_t got =
            ::read(file.fd, static_cast<char*>(destination) + total, wanted - total);
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::size_t writeBytes(File& file, const void* source, std::size_t n) {
    const std::size_t wanted = allowed(test::faultPlan().writeBudget, n);
    std::size_t total = 0;
    while (total < wanted) {
        const ssize_t put =
            ::write(file.fd, static_cast<const char*>(source) + total, wanted - total);
        if (put <= 0) break;
        total += static_cast<std::size_t>(put);
    }
    return total;
}

bool syncFile(File& file) {
    return !test::faultPlan().failSync && ::fsync(file.fd) == 0;
}

bool renameFile(const char* from, const char* to) {
    test::FaultPlan& plan = test::faultPlan();
    // The number is compared before it is raised, so 0 fails the first rename. The failed one is
    // counted too, and later renames go through.
    if (plan.renamesSeen++ == plan.failingRename) return false;
    return std::rename(from, to) == 0;
}

namespace test {

FaultPlan& faultPlan() {
    static FaultPlan plan;
    return plan;
}

} // namespace test
} // namespace vorlak

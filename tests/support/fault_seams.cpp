#include "support/fault_seams.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/system_calls.h"

namespace vorlak::test {

namespace {

SystemCalls real; // the table as it was before the stand-ins went in

// True when the plan has this call interrupted before it does anything.
bool interruptNow() {
    FaultPlan& plan = faultPlan();
    if (!plan.interrupt || plan.callsSeen++ % 2 != 0) return false;
    errno = EINTR;
    return true;
}

// How many of n bytes one call may move under a budget; spend takes off what it moved.
std::size_t allowed(std::int64_t budget, std::size_t n) {
    if (faultPlan().pieceSize != 0) n = std::min(n, faultPlan().pieceSize);
    return budget < 0 ? n : std::min<std::size_t>(n, static_cast<std::size_t>(budget));
}

void spend(std::int64_t& budget, ssize_t moved) {
    if (budget >= 0 && moved > 0) budget -= moved;
}

// True when the plan has this open of path fail: interrupted, or of the one that cannot be opened.
bool openFails(const char* path) {
    if (interruptNow()) return true;
    if (faultPlan().unopenable != path) return false;
    errno = EACCES;
    return true;
}

int openUnlessUnopenable(const char* path, int flags, mode_t mode) {
    return openFails(path) ? -1 : real.open(path, flags, mode);
}

int openatUnlessUnopenable(int directoryFd, const char* path, int flags, mode_t mode) {
    return openFails(path) ? -1 : real.openat(directoryFd, path, flags, mode);
}

// A read that finds the end of the file once the budget is spent.
ssize_t readWithinBudget(int fd, void* buffer, size_t n) {
    if (interruptNow()) return -1;
    std::int64_t& budget = faultPlan().readBudget;
    const ssize_t got = real.read(fd, buffer, allowed(budget, n));
    spend(budget, got);
    return got;
}

// A write that finds the disk full once the budget is spent. The console is no file: what
// the code under test prints there goes out whole.
ssize_t writeWithinBudget(int fd, const void* buffer, size_t n) {
    if (fd == STDOUT_FILENO) return real.write(fd, buffer, n);
    if (interruptNow()) return -1;
    std::int64_t& budget = faultPlan().writeBudget;
    if (budget == 0 && n > 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t put = real.write(fd, buffer, allowed(budget, n));
    spend(budget, put);
    return put;
}

int syncUnlessFailing(int fd) {
    if (interruptNow()) return -1;
    if (faultPlan().failSync) {
        errno = EIO;
        return -1;
    }
    return real.fsync(fd);
}

int renameUnlessFailing(const char* from, const char* to) {
    FaultPlan& plan = faultPlan();
    if (plan.beforeRename) plan.beforeRename(from, to);
    if (plan.renamesSeen++ == plan.failingRename) {
        errno = EIO;
        return -1;
    }
    return real.rename(from, to);
}

int linkUnlessFailing(const char* from, const char* to) {
    FaultPlan& plan = faultPlan();
    if (plan.failLinks) {
        errno = EPERM;
        return -1;
    }
    const int made = real.link(from, to);
    if (made == 0 && plan.afterLink) plan.afterLink(from, to);
    return made;
}

int unlinkWithPlan(const char* path) {
    FaultPlan& plan = faultPlan();
    if (plan.beforeUnlink) plan.beforeUnlink(path);
    if (plan.failingUnlink == path) {
        errno = EIO;
        return -1;
    }
    return real.unlink(path);
}

} // namespace

FaultPlan& faultPlan() {
    static FaultPlan plan;
    return plan;
}

void installFaultCalls() {
    faultPlan() = {};
    resetSystemCalls();
    real = systemCalls();
    SystemCalls& calls = systemCalls();
    calls.open = openUnlessUnopenable;
    calls.openat = openatUnlessUnopenable;
    calls.read = readWithinBudget;
    calls.write = writeWithinBudget;
    calls.fsync = syncUnlessFailing;
    calls.rename = renameUnlessFailing;
    calls.link = linkUnlessFailing;
    calls.unlink = unlinkWithPlan;
}

} // namespace vorlak::test

// Runs the real binaries with faults put in from outside: a file-size limit that makes the disk
// "fill up" at a chosen byte, and one intervention at a chosen system call: the child stopped
// under ptrace while the test changes a file, or the call made to fail with an error without
// being carried out; then the child is let go untraced. Nothing in the programs knows about
// either, so what is tested is exactly what a user's run would do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/e2e.h"

namespace vorlak::test {

// A child stopped at the entry of a system call.
struct SyscallStop {
    pid_t pid = 0;
    long number = 0;
    std::uint64_t args[6] = {};

    // What the child's descriptor fd refers to (the /proc link), or "" when it has none.
    std::string descriptorPath(int fd) const;
    // The zero-terminated string at the address of argument i.
    std::string stringArgument(int i) const;

    // Set by an intervention: the call is not carried out and returns this error (an errno
    // value) instead.
    int failWith = 0;
};

// Returns true when it has done its work at this stop: the child is then let go untraced. An
// intervention that returns false with failWith set makes this one call fail and goes on
// tracing, so that it can fail a kind of call every time it comes.
using Intervention = std::function<bool(SyscallStop&)>;

// Whether this host lets a test make a system call fail (ptrace with a known register layout).
bool canFailSystemCalls();

struct ChildOptions {
    // Largest file the child may write, in bytes (RLIMIT_FSIZE, with SIGXFSZ ignored so a write
    // past it fails with EFBIG); negative for no limit.
    long long fileSizeLimit = -1;
    bool fileSizeSignal = false; // with the limit: SIGXFSZ left at its default, ending the process
    bool closedPipeOutput = false;    // standard output a pipe whose reading end is already closed
    Intervention intervention;        // none when empty
    bool closeStandardOutput = false; // start the child with descriptor 1 closed
};

struct ChildResult : RunResult {
    bool traceRefused = false; // the host does not allow ptrace: the test cannot run here
    bool intervened = false;   // the intervention found its stop and did its work
};

ChildResult runChild(const std::string& binary, const TempDir& dir,
                     const std::vector<std::string>& args, const ChildOptions& options = {});

// Interventions for the common cases. `action` runs while the child is stopped.
// At the entry of the nth (from 1) read() of the file whose path ends in suffix.
Intervention atRead(std::string suffix, int nth, std::function<void()> action);
// At the entry of the nth (from 1) open of a path that ends in suffix.
Intervention atOpen(std::string suffix, int nth, std::function<void()> action);
// Makes the nth (from 1) call that changes the file system fail with error: a write to a file
// (not to standard output or error), a flush, a rename, a link, an unlink, a create, a mode
// change or a mkdir. *what receives the call's name when it is reached.
Intervention failNthChange(int nth, int error, std::string* what);
// Makes every link (link, linkat) fail with EPERM, as on a file system without hard links, and
// kills the child at the entry of its nth (from 1) system call counted from its first flock
// (before it takes the lock on the archive a run changes nothing); *what receives that call's
// number.
Intervention killAtCallWithoutLinks(int nth, long* what);
// Kills the child at the entry of its nth (from 1) system call counted from its first flock;
// with withoutLinks it meets a file system without hard links and exclusive renames on the way,
// as withoutExclusiveRenameOrLinks makes it. *what receives that call's number.
Intervention killAtCall(int nth, bool withoutLinks, long* what);
// Makes every exclusive rename (renameat2 with RENAME_NOREPLACE) fail with EINVAL and every
// link with EPERM, as on a file system that has neither; never lets the child go.
Intervention withoutExclusiveRenameOrLinks();
// Makes the nth (from 1) call that looks at something below directory fail with error: an
// open for reading, a read, a seek, a stat, a readlink, an access check, a directory listing.
// *what receives the call's name when it is reached.
Intervention failNthLook(std::string directory, int nth, int error, std::string* what);

// Holds a write lease on a file: while it lasts (up to the kernel's lease-break time) every
// open of the file by another process fails without blocking, also for root.
class WriteLease {
  public:
    explicit WriteLease(const std::string& path);
    ~WriteLease();
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace vorlak::test

/*
 * Runs a binary in a forked child with its output captured, and can interfere with it at a chosen
 * system call. The child sets up its descriptors, limits and tracing before exec, while the parent
 * drains both output pipes on threads and steps the child from one system call to the next. At
 * each call entry the tracer hands a fresh stop record to a callback, which may act, ask for the
 * call to fail, or end the tracing. The factories further down build such callbacks; each keeps
 * its own count inside the closure, so one callback object serves one run.
 */
#include "reliability/child_run.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorlak::test {

namespace {

constexpr int TraceRefusedStatus = 201; // the child's exit status when PTRACE_TRACEME fails

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. An empty suffix matches every text.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Takes over fd and closes it at the end. Only an interrupted read is tried again; any other error
// ends the loop just as end of file does, keeping what was read so far.
void drain(int fd, std::string& sink) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            sink.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
}

// Runs in the child after the fork. The order matters: redirections, directory and limits come
// first and the trace request last, so the tracer sees calls only from the stop just before exec
// onwards. A set-up step that is checked and fails ends the child with 126.
[[noreturn]] void execChild(const std::string& binary, const TempDir& dir,
                            const std::vector<std::string>& args, const ChildOptions& options,
                            int out, int err) {
    // dup2 gives descriptors 0, 1 and 2 without the close-on-exec flag, so they survive exec while
    // the original pipe ends, opened with O_CLOEXEC, do not.
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    if (options.closeStandardOutput) ::close(1);
    // Closing the reading end before exec means that the first write to standard output raises
    // SIGPIPE. The parent's reader then gets nothing, as descriptor 1 no longer leads to its pipe.
    if (options.closedPipeOutput) {
        int broken[2];
        if (::pipe(broken) != 0) ::_exit(126);
        ::close(broken[0]);
        ::dup2(broken[1], 1);
        ::close(broken[1]);
        ::signal(SIGPIPE, SIG_DFL); // as a shell starts a command in a pipeline
    }
    // Zero is a real limit, under which no byte can be written to a regular file; only a negative
    // value turns the limit off.
    if (options.fileSizeLimit >= 0) {
        // An ignored signal stays ignored across exec.
        ::signal(SIGXFSZ, options.fileSizeSignal ? SIG_DFL : SIG_IGN);
        // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
        // again.
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                           static_cast<rlim_t>(options.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.intervention) {
        // The leak checker of the sanitizer build cannot work in a traced process.
        std::string sanitizer;
        // Options already given are kept and the new one is appended after a colon: "a=1" becomes
        // "a=1:detect_leaks=0".
        if (const char* given = std::getenv("ASAN_OPTIONS")) {
            sanitizer = given;
            sanitizer += ':';
        }
        sanitizer += "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(TraceRefusedStatus);
        ::raise(SIGSTOP); // the parent sets its options before anything else happens
    }
    execBinary(binary, args);
}

// Also reports the stops of a traced child, so callers must check which kind of status they got.
// When waitpid fails for a reason other than an interruption, as for a child already reaped, the
// result is 0.
int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// At a syscall-entry stop: skips the call and makes it return -error, leaving the child at the
// matching exit stop. Returns 0 then, or the wait status when the child ended on the way.
int failCall(pid_t child, int error) {
#if defined(__x86_64__)
    user_regs_struct regs{};
    ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
    // The kernel looks at orig_rax to pick the call at entry, so the number has to be replaced
    // here, before the child is resumed.
    regs.orig_rax = static_cast<unsigned long long>(-1); // no such call: the kernel skips it
    ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    // The result can be set only at the exit stop, because the kernel stores its own return value
    // in rax after the entry stop.
    const int status = waitFor(child);
    if (!WIFSTOPPED(status)) return status;
    ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
    // The kernel's convention is a negated errno value: EPERM, which is 1, goes in as -1, and the
    // C library turns that into a return of -1 with errno set to 1.
    regs.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
    ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
#else
    (void)child;
    (void)error; // canFailSystemCalls() is false: the call goes through
#endif
    return 0;
}

// Steps the child from system call to system call until the intervention has done its work,
// then lets it go. Returns the wait status when the child ended while still traced, else 0.
int trace(pid_t child, const Intervention& intervention, bool& intervened) {
    int status = waitFor(child); // the SIGSTOP before exec
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    // The signal to hand over at the next resume, 0 for none. The initial SIGSTOP is dropped this
    // way, since passing it on would stop the child again.
    int deliver = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(deliver)) != 0) {
            return waitFor(child);
        }
        deliver = 0;
        status = waitFor(child);
        if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
        if (!WIFSTOPPED(status)) continue;
        const int signal = WSTOPSIG(status);
        // PTRACE_O_TRACESYSGOOD sets bit 0x80 in the stop signal of system calls, which tells them
        // apart from a plain SIGTRAP.
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info),
                         &info) <= 0 ||
                info.op != PTRACE_SYSCALL_INFO_ENTRY) {
                // Each call stops the child twice, at entry and at exit. Skipping the exit stops
                // makes a callback see and count a call once.
                continue;
            }
            // Built anew for each entry, so a failWith set for one call does not carry over to the
            // next.
            SyscallStop stop{};
            stop.pid = child;
            stop.number = static_cast<long>(info.entry.nr);
            for (int i = 0; i < 6; ++i) stop.args[i] = info.entry.args[i];
            // Decides between two paths. True ends the tracing after an optional failure of this
            // call; false keeps tracing, again after an optional failure.
            if (intervention(stop)) {
                intervened = true;
                if (stop.failWith != 0) {
                    // The call must be failed before detaching, because afterwards the registers
                    // can no longer be changed.
                    if (const int ended = failCall(child, stop.failWith); ended != 0) return ended;
                }
                ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
                return 0;
            }
            if (stop.failWith != 0) {
                if (const int ended = failCall(child, stop.failWith); ended != 0) return ended;
            }
        } else if (signal != SIGTRAP) {
            deliver = signal; // the child's own signals go through; the exec trap does not
        }
    }
}

} // namespace

// For a descriptor that is no file, such as a pipe, the link holds a text like "pipe:[123]"
// instead of a path.
std::string SyscallStop::descriptorPath(int fd) const {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    char target[4096];
    ssize_t n = ::readlink(link, target, sizeof target);
    // readlink does not add a terminating zero, so the length has to come from its return value.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Works only while the child is stopped and its memory still holds the argument. Memory that
// cannot be opened or read yields an empty string, which callers cannot tell from an empty
// argument.
std::string SyscallStop::stringArgument(int i) const {
    char memPath[64];
    std::snprintf(memPath, sizeof memPath, "/proc/%d/mem", static_cast<int>(pid));
    int mem = ::open(memPath, O_RDONLY | O_CLOEXEC);
    if (mem < 0) return {};
    std::string text;
    char chunk[256];
    // The child's address serves as the offset in its mem file. A string of 300 characters takes
    // two rounds: 256 without a zero, then 44 and the zero. The 65536 bound ends the loop when no
    // zero turns up.
    for (auto at = static_cast<off_t>(args[i]); text.size() < 65536; at += sizeof chunk) {
        ssize_t got = ::pread(mem, chunk, sizeof chunk, at);
        if (got <= 0) break;
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(got) && chunk[n] != '\0') ++n;
        text.append(chunk, n);
        // Stopping short of what was read means that the zero was found.
        if (n < static_cast<std::size_t>(got)) break;
    }
    ::close(mem);
    return text;
}

ChildResult runChild(const std::string& binary, const TempDir& dir,
                     const std::vector<std::string>& args, const ChildOptions& options) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // The parent must close its copies of the writing ends next, or the readers would never see
    // end of file.
    if (child == 0) execChild(binary, dir, args, options, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ChildResult result;
    // The readers start before the tracing, since a child blocked on a full pipe would never reach
    // its next call. Tracing stays on this thread because ptrace accepts requests only from the
    // thread that is the tracer, here the one that forked.
    std::thread outReader(drain, outPipe[0], std::ref(result.out));
    std::thread errReader(drain, errPipe[0], std::ref(result.err));
    int status = 0;
    if (options.intervention) status = trace(child, options.intervention, result.intervened);
    // 0 means that the child was let go and still has to be waited for. A child that exited with 0
    // while traced gives the same value; the second wait then finds no child and leaves the status
    // at 0.
    if (status == 0) status = waitFor(child);
    // Both strings belong to the reader threads until these joins.
    outReader.join();
    errReader.join();
    // Death by a signal is reported as a shell does: SIGKILL, which is 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.traceRefused = options.intervention && result.status == TraceRefusedStatus;
    return result;
}

// Has to keep the same condition as failCall, which elsewhere leaves the call untouched and
// returns 0.
bool canFailSystemCalls() {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

Intervention atRead(std::string suffix, int nth, std::function<void()> action) {
    int seen = 0;
    // The lambda is mutable because the count lives in its own copy of seen. It goes on across
    // runs when the same object is used again.
    return [=](SyscallStop& stop) mutable {
        if (stop.number != SYS_read) return false;
        // Compares the path the kernel reports for the descriptor, not the name the child opened
        // it by. Only read itself counts, not pread64 or readv.
        if (!endsWith(stop.descriptorPath(static_cast<int>(stop.args[0])), suffix)) return false;
        if (++seen < nth) return false;
        action();
        return true;
    };
}

Intervention atOpen(std::string suffix, int nth, std::function<void()> action) {
    int seen = 0;
    return [=](SyscallStop& stop) mutable {
        std::string path;
        if (stop.number == SYS_openat) {
            // The path is taken as the child passed it, without resolving it. An open counts at
            // its entry, so one that goes on to fail counts too.
            path = stop.stringArgument(1);
#ifdef SYS_open
        } else if (stop.number == SYS_open) {
            path = stop.stringArgument(0);
#endif
        } else {
            return false;
        }
        // The order of the tests makes seen count matching opens only.
        if (!endsWith(path, suffix) || ++seen < nth) return false;
        action();
        return true;
    };
}

namespace {

// The name of a call that changes the file system, or nullptr for any other call.
const char* changeName(const SyscallStop& stop) {
    const auto fd = static_cast<int>(stop.args[0]);
    switch (stop.number) {
    case SYS_write:
    case SYS_pwrite64:
    // Descriptors up to 2 are left out, so printed messages do not shift the count of changes.
    case SYS_writev: return fd > 2 ? "write" : nullptr;
    case SYS_fsync: return "fsync";
    case SYS_fdatasync: return "fdatasync";
    case SYS_renameat: return "renameat";
    case SYS_renameat2: return "renameat2";
    case SYS_linkat: return "linkat";
    case SYS_unlinkat: return "unlinkat";
    case SYS_fchmod: return "fchmod";
    case SYS_mkdirat: return "mkdirat";
    // Judged by the flag alone: opening an existing file with O_CREAT counts as a create as well.
    case SYS_openat: return stop.args[2] & O_CREAT ? "create" : nullptr;
#if defined(__x86_64__)
    case SYS_rename: return "rename";
    case SYS_link: return "link";
    case SYS_unlink: return "unlink";
    case SYS_mkdir: return "mkdir";
    case SYS_open: return stop.args[1] & O_CREAT ? "create" : nullptr;
#endif
    default: return nullptr;
    }
}

// The check of the next character keeps siblings out: for "/tmp/a", both "/tmp/a" and "/tmp/a/x"
// match but "/tmp/ab" does not. A path shorter than directory fails the comparison, so the index
// stays in range.
bool below(const std::string& path, const std::string& directory) {
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

// Whether the path argument i, taken relative to the descriptor in argument dirArg (or to the
// working directory, which is the test's directory), names something below directory.
bool pathBelow(const SyscallStop& stop, int i, int dirArg, const std::string& directory) {
    const std::string path = stop.stringArgument(i);
    if (!path.empty() && path[0] == '/') return below(path, directory);
    // The cast to int keeps the low 32 bits, so AT_FDCWD, a negative number, is recognised whether
    // or not the register was sign-extended.
    const auto dirFd = dirArg < 0 ? AT_FDCWD : static_cast<int>(stop.args[dirArg]);
    if (dirFd == AT_FDCWD) return true;
    return below(stop.descriptorPath(dirFd), directory);
}

// The name of a call that looks at something below directory, or nullptr.
const char* lookName(const SyscallStop& stop, const std::string& directory) {
    const auto fd = static_cast<int>(stop.args[0]);
    // For calls whose first argument is an address this value means nothing; only the cases that
    // take a descriptor there use it.
    const bool onFd = fd > 2 && below(stop.descriptorPath(fd), directory);
    switch (stop.number) {
    case SYS_read:
    case SYS_pread64:
    case SYS_readv: return onFd ? "read" : nullptr;
    case SYS_lseek: return onFd ? "lseek" : nullptr;
    case SYS_fstat: return onFd ? "fstat" : nullptr;
    case SYS_getdents64: return onFd ? "getdents64" : nullptr;
    case SYS_newfstatat:
        // fstat() itself arrives as newfstatat on the descriptor with an empty path.
        if (stop.stringArgument(1).empty()) return onFd ? "fstat" : nullptr;
        return pathBelow(stop, 1, 0, directory) ? "fstatat" : nullptr;
    case SYS_statx: return pathBelow(stop, 1, 0, directory) ? "statx" : nullptr;
    case SYS_readlinkat: return pathBelow(stop, 1, 0, directory) ? "readlinkat" : nullptr;
    case SYS_faccessat:
    case SYS_faccessat2: return pathBelow(stop, 1, 0, directory) ? "faccessat" : nullptr;
    case SYS_openat:
        // Opens with O_CREAT belong to changeName, so no open is counted both as a look and as a
        // change.
        if (stop.args[2] & O_CREAT) return nullptr;
        return pathBelow(stop, 1, 0, directory) ? "open" : nullptr;
#if defined(__x86_64__)
    case SYS_stat: return pathBelow(stop, 0, -1, directory) ? "stat" : nullptr;
    case SYS_lstat: return pathBelow(stop, 0, -1, directory) ? "lstat" : nullptr;
    case SYS_readlink: return pathBelow(stop, 0, -1, directory) ? "readlink" : nullptr;
    case SYS_access: return pathBelow(stop, 0, -1, directory) ? "access" : nullptr;
    case SYS_open:
        if (stop.args[1] & O_CREAT) return nullptr;
        return pathBelow(stop, 0, -1, directory) ? "open" : nullptr;
#endif
    default: return nullptr;
    }
}

} // namespace

namespace {

bool isLink(long number) {
#if defined(__x86_64__)
    if (number == SYS_link) return true;
#endif
    return number == SYS_linkat;
}

} // namespace

Intervention killAtCallWithoutLinks(int nth, long* what) {
    int seen = 0;
    return [=](SyscallStop& stop) mutable {
        // The first flock itself counts as call 1, so nth = 1 kills before the lock is taken. From
        // then on every system call counts, whatever its kind.
        if (seen == 0 && stop.number != SYS_flock) return false; // not started yet
        if (++seen >= nth) {
            *what = stop.number;
            ::kill(stop.pid, SIGKILL);
            return true;
        }
        // Exclusive renames still go through here, unlike with withoutExclusiveRenameOrLinks.
        if (isLink(stop.number)) stop.failWith = EPERM;
        return false;
    };
}

Intervention killAtCall(int nth, bool withoutLinks, long* what) {
    int seen = 0;
    const Intervention without = withoutExclusiveRenameOrLinks();
    return [=](SyscallStop& stop) mutable {
        if (seen == 0 && stop.number != SYS_flock) return false; // not started yet
        if (++seen >= nth) {
            *what = stop.number;
            ::kill(stop.pid, SIGKILL);
            return true;
        }
        // The inner callback only sets failWith and returns false, so tracing goes on towards the
        // nth call. Calls before the first flock never reach it.
        return withoutLinks && without(stop);
    };
}

Intervention withoutExclusiveRenameOrLinks() {
    return [](SyscallStop& stop) {
        if (isLink(stop.number)) stop.failWith = EPERM;
        // The flags are the fifth argument of renameat2. Renames without RENAME_NOREPLACE are left
        // alone, so a program can still fall back to a plain rename.
        if (stop.number == SYS_renameat2 && (stop.args[4] & RENAME_NOREPLACE) != 0) {
            stop.failWith = EINVAL;
        }
        return false;
    };
}

Intervention failNthLook(std::string directory, int nth, int error, std::string* what) {
    char real[PATH_MAX];
    // The /proc links hold resolved paths, so a directory reached through a symbolic link would
    // not match unless resolved too. When realpath fails the name is used as given.
    if (::realpath(directory.c_str(), real) != nullptr) directory = real;
    int seen = 0;
    return [=](SyscallStop& stop) mutable {
        const char* name = lookName(stop, directory);
        // Calls that are no look are passed over before seen is raised. The string behind what
        // must outlive the run, since it is written from within the callback.
        if (name == nullptr || ++seen < nth) return false;
        *what = name;
        stop.failWith = error;
        return true;
    };
}

Intervention failNthChange(int nth, int error, std::string* what) {
    int seen = 0;
    // Unlike failNthLook this has no directory to go by: changes count wherever in the file system
    // they happen.
    return [=](SyscallStop& stop) mutable {
        const char* name = changeName(stop);
        if (name == nullptr || ++seen < nth) return false;
        *what = name;
        stop.failWith = error;
        return true;
    };
}

WriteLease::WriteLease(const std::string& path) {
    ::signal(SIGIO, SIG_IGN); // the break of the lease is announced with SIGIO
    // The signal is ignored before the lease exists, as the default action of SIGIO would end this
    // process. That setting is process-wide and stays after the lease is gone.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A failed open skips the fcntl, so held_ is true only with a valid descriptor and a granted
    // lease. Failure is not thrown; callers ask held().
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
}

WriteLease::~WriteLease() {
    if (fd_ < 0) return;
    // The lease is given back before the descriptor it was taken on is closed.
    if (held_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
}

} // namespace vorlak::test

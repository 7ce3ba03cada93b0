// Faults for the fault tests, armed through the platform's table of system calls: reads or
// writes that run out of bytes part-way or move a few bytes at a time, calls interrupted by a
// signal, a flush or one rename that fails, a file that cannot be opened. The stand-ins pass
// every other call on to the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorlak::test {

struct FaultPlan {
    std::int64_t readBudget = -1;  // bytes that reads may still deliver; -1 for no limit
    std::int64_t writeBudget = -1; // bytes that writes to files may still take; -1 for no limit
    std::size_t pieceSize = 0;     // most bytes one read or write moves; 0 for no limit
    bool interrupt = false;        // every other open, read, write and flush fails with EINTR
    int callsSeen = 0;             // opens, reads, writes and flushes while interrupt is set
    bool failSync = false;         // flushing a file to the disk fails
    int failingRename = -1;        // number (from 0) of the rename that fails; -1 for none
    int renamesSeen = 0;
    // Runs before every rename, while renamesSeen is still the number of this one.
    std::function<void(const char* from, const char* to)> beforeRename;
    bool failLinks = false; // a second link to a file fails with EPERM, as without hard links
    // Runs right after a second link is made: what another process does at that moment.
    std::function<void(const char* from, const char* to)> afterLink;
    // Runs before every unlink, with its path: what another process does at that moment.
    std::function<void(const char* path)> beforeUnlink;
    std::string failingUnlink; // a path whose unlink fails with EIO
    std::string unopenable;    // a path that cannot be opened
};

// The plan the stand-ins follow; installFaultCalls starts it afresh.
FaultPlan& faultPlan();

// Puts the stand-ins into the table with an empty plan; resetSystemCalls takes them out.
void installFaultCalls();

} // namespace vorlak::test

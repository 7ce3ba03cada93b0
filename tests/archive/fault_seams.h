// Stand-ins for five platform services, linked into the fault tests in place of the real ones.
// They do what the real ones do until a test arms a fault in the plan: reads or writes that run
// out of bytes part-way, a flush or one rename that fails, a file that cannot be opened.
#pragma once

#include <cstdint>
#include <string>

namespace vorlak::test {

struct FaultPlan {
    std::int64_t readBudget = -1;  // bytes that reads may still deliver; -1 for no limit
    std::int64_t writeBudget = -1; // bytes that writes may still take; -1 for no limit
    bool failSync = false;         // flushing a file to the disk fails
    int failingRename = -1;        // number (from 0) of the rename that fails; -1 for none
    int renamesSeen = 0;
    std::string unopenable; // a path that cannot be opened for reading
};

// The plan of this test process. The services are free functions found by the linker, so the
// plan they consult cannot be passed in; every test starts from a fresh one (FaultTest).
FaultPlan& faultPlan();

} // namespace vorlak::test

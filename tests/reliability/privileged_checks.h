// The checks that need root (mounts, loop devices, immutable files) or FUSE change the machine
// they run on. A package build turns them off with VORLAK_UNPRIVILEGED_TESTS=1, whoever runs it,
// so that the build leaves the machine as it found it; each such check then skips and says why.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace vorlak::test {

// Why a check that needs root or FUSE may not run here, or empty when it may.
inline std::string privilegedChecksOff() {
    const char* value = std::getenv("VORLAK_UNPRIVILEGED_TESTS");
    if (value != nullptr && std::strcmp(value, "1") == 0) {
        return "needs root or FUSE, which VORLAK_UNPRIVILEGED_TESTS=1 turns off";
    }
    return {};
}

} // namespace vorlak::test

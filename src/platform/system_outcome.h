// The outcome of a service that either works or fails in a system call, with that call's errno,
// so that no caller has to read errno after the service returns.
#pragma once

namespace vorlak {

struct [[nodiscard]] SystemOutcome {
    bool done = true;
    int error = 0; // when not done: the errno of the call that failed (0 when none told)

    explicit operator bool() const { return done; }
};

[[nodiscard]] inline SystemOutcome systemFailure(int error) {
    return {false, error};
}

} // namespace vorlak

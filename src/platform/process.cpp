/*
 * Changes signal handling for the whole process, so it must run before the writes it covers.
 */
#include "platform/process.h"

#include <csignal>

#include "platform/system_calls.h"

namespace vorlak {

void ignoreWriteSignals() {
    (void)systemCalls().signal(SIGPIPE, SIG_IGN);
    (void)systemCalls().signal(SIGXFSZ, SIG_IGN);
}

} // namespace vorlak

/*
 * Points descriptor 1 at /dev/null and later back again, keeping a duplicate of the original in
 * savedFd, where -1 means that nothing is diverted.
 */
#include "platform/standard_output.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorlak {

bool divertConsole(ConsoleDiversion& diversion) {
    // Text buffered before the switch still belongs to the real output.
    std::fflush(stdout);
    // The lower bound of 3 keeps the copy off the standard descriptors.
    diversion.savedFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (diversion.savedFd < 0) return false;
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        if (null >= 0) ::close(null);
        ::close(diversion.savedFd);
        diversion.savedFd = -1;
        return false;
    }
    ::close(null);
    return true;
}

void restoreConsole(ConsoleDiversion& diversion) {
    if (diversion.savedFd < 0) return;
    // Text buffered during the diversion has to go before descriptor 1 is put back, or it would
    // show up on the real output.
    std::fflush(stdout);
    ::dup2(diversion.savedFd, STDOUT_FILENO);
    ::close(diversion.savedFd);
    diversion.savedFd = -1;
}

} // namespace vorlak

/*
 * Closes an open descriptor and marks it -1, so a repeated call does nothing.
 */
#include "platform/file.h"

#include <unistd.h>

namespace vorlak {

void closeFile(File& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

} // namespace vorlak

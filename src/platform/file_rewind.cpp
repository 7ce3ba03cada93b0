/*
 * Seeks to offset 0; a closed file or a pipe gives false.
 */
#include "platform/file.h"

#include <unistd.h>

namespace vorlak {

bool rewindFile(File& file) { return file.fd >= 0 && ::lseek(file.fd, 0, SEEK_SET) == 0; }

} // namespace vorlak

/*
 * Starts from the working directory, so a relative path resolves there as usual.
 */
#include "platform/file_replace.h"

#include <fcntl.h>

#include "platform/side_name.h"

namespace vorlak {

bool createFileBeside(File& file, const char* path, std::span<char> name) {
    return createSideFile(AT_FDCWD, path, O_RDWR, file, name);
}

} // namespace vorlak

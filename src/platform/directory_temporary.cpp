#include "platform/directory.h"

#include <fcntl.h>

#include "platform/side_name.h"

namespace vorlak {

bool createTemporaryIn(const Directory& directory, File& file, std::span<char> name) {
    // No directory part: the name is relative to the open directory.
    return createSideFile(directory.fd, "", O_WRONLY, file, name);
}

} // namespace vorlak

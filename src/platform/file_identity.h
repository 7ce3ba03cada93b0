// Which file a name stands for: its device and inode, so that two names can be told to be the
// same file however they are spelt.
#pragma once

#include <cstdint>

#include "platform/directory.h"

namespace vorlak {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what stands at path: with followLink, of the file a symbolic link there
// leads to; without, of the link itself. False when nothing can be examined there.
[[nodiscard]] bool identityOfPath(const char* path, bool followLink, FileIdentity& identity);

// The identity of what stands under name in the directory, a link not followed.
[[nodiscard]] bool identityInDirectory(const Directory& directory, const char* name,
                                       FileIdentity& identity);

} // namespace vorlak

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

// The identity of what stands at a path comes with the rest of what stands there:
// inspectPath and inspectEntry of platform/file_replace.h.

// The identity of what stands under name in the directory, a link not followed.
[[nodiscard]] bool identityInDirectory(const Directory& directory, const char* name,
                                       FileIdentity& identity);

} // namespace vorlak

/*
 * Looks up a name relative to an open directory and reduces its stat record to device and inode.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/system_calls.h"

namespace vorlak {

namespace {

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

bool identityInDirectory(const Directory& directory, const char* name, FileIdentity& identity) {
    struct stat info;
    // On failure identity keeps its earlier value, so only a true result makes it meaningful.
    if (systemCalls().fstatat(directory.fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    identity = identityOf(info);
    return true;
}

} // namespace vorlak

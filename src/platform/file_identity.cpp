/*
 * Reduces a stat result to a device and inode pair, for a path or for a name in an open directory.
 * Both lookups leave identity untouched on failure, so it means something only after true.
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

bool identityOfPath(const char* path, bool followLink, FileIdentity& identity) {
    struct stat info;
    const int result =
        followLink ? systemCalls().stat(path, &info) : systemCalls().lstat(path, &info);
    if (result != 0) return false;
    identity = identityOf(info);
    return true;
}

bool identityInDirectory(const Directory& directory, const char* name, FileIdentity& identity) {
    struct stat info;
    // A relative name is looked up from directory.fd, whatever the working directory is.
    if (systemCalls().fstatat(directory.fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    identity = identityOf(info);
    return true;
}

} // namespace vorlak

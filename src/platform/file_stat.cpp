#include "platform/file_replace.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlak {

namespace {

PathInfo describe(const char* path, int statError, const struct stat& info) {
    PathInfo result;
    if (statError != 0) {
        // A missing component or a link into nowhere: nothing stands there. Anything else
        // (no permission to look, a loop of links) cannot be treated as a free name.
        result.kind =
            (statError == ENOENT || statError == ENOTDIR) ? PathKind::Missing : PathKind::Other;
        return result;
    }
    result.kind = S_ISREG(info.st_mode) ? PathKind::Regular : PathKind::Other;
    result.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    result.writable = result.kind == PathKind::Regular && ::access(path, W_OK) == 0;
    return result;
}

} // namespace

PathInfo inspectPath(const char* path) {
    struct stat info {};
    int statError = ::stat(path, &info) == 0 ? 0 : errno;
    return describe(path, statError, info);
}

PathInfo inspectEntry(const char* path) {
    struct stat info {};
    int statError = ::lstat(path, &info) == 0 ? 0 : errno;
    return describe(path, statError, info);
}

} // namespace vorlak

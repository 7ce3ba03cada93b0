#include "platform/file_replace.h"

#include "platform/path_limits.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlak {

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int MaxLinksFollowed = 40;

} // namespace

bool resolveLinks(const char* path, std::span<char> target) {
    const std::size_t pathLength = std::strlen(path);
    if (pathLength + 1 > target.size()) return false;
    std::memcpy(target.data(), path, pathLength + 1);

    char link[MaxPathLength + 1];
    for (int hops = 0; hops <= MaxLinksFollowed; ++hops) {
        struct stat info {};
        if (::lstat(target.data(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        ssize_t got = ::readlink(target.data(), link, sizeof link);
        if (got <= 0 || static_cast<std::size_t>(got) >= sizeof link) return false;
        const auto linkLength = static_cast<std::size_t>(got);
        link[linkLength] = '\0';

        // An absolute link replaces the path; a relative one is taken from the link's directory.
        std::size_t keep = 0;
        if (link[0] != '/') {
            const char* slash = std::strrchr(target.data(), '/');
            keep = slash == nullptr ? 0 : static_cast<std::size_t>(slash - target.data()) + 1;
        }
        if (keep + linkLength + 1 > target.size()) return false;
        std::memcpy(target.data() + keep, link, linkLength + 1);
    }
    return false; // a loop, or a chain longer than the system would follow
}

} // namespace vorlak

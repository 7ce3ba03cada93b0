/*
 * Picks out the paths whose last component starts with the temporaries' prefix, at whatever
 * directory depth.
 */
#include "reliability/leftovers.h"

namespace vorlak::test {

std::vector<std::string> leftovers(const FileMap& files) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : files) {
        const std::size_t slash = name.rfind('/');
        // For "out/.vorlak-1" the slash is at 3, so comparison starts at 4; without a slash, at 0.
        if (name.compare(slash == std::string::npos ? 0 : slash + 1, 8, ".vorlak-") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace vorlak::test

#include "reliability/leftovers.h"

namespace vorlak::test {

std::vector<std::string> leftovers(const FileMap& files) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : files) {
        const std::size_t slash = name.rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        // A directory's lock file is made once and kept on purpose.
        if (name.compare(start, std::string::npos, ".vorlak-lock") == 0) continue;
        if (name.compare(start, 8, ".vorlak-") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace vorlak::test

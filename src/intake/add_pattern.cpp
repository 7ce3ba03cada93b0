#include <array>
#include <cstring>
#include <string_view>

#include "intake/add_file.h"
#include "intake/console_text.h"
#include "intake/intake.h"
#include "intake/volume_name.h"
#include "platform/dir_search.h"
#include "platform/path_limits.h"

namespace vorlak {

IntakeStatus addPattern(IntakeContext& context, const char* pattern) {
    DirSearch search;
    const char* name = nullptr;
    if (!searchFirst(search, pattern, name)) return IntakeStatus::Added;

    const std::size_t prefixLength = directoryPrefixLength(pattern);
    const std::string_view prefix(pattern, prefixLength);
    std::array<char, MaxPathLength + 1> path{};
    IntakeStatus status = IntakeStatus::Added;
    do {
        if (isArchiveVolumeName(name)) continue;
        const std::size_t nameLength = std::strlen(name);
        if (prefixLength + nameLength > MaxPathLength) {
            printPathWarning("Warning: path too long, skipping file ", prefix, name);
            continue;
        }
        std::memcpy(path.data(), pattern, prefixLength);
        std::memcpy(path.data() + prefixLength, name, nameLength + 1);
        if (addFile(context, path.data()) == IntakeStatus::ImageFull) {
            status = IntakeStatus::ImageFull;
            break;
        }
    } while (searchNext(search, name));
    searchClose(search);
    return status;
}

} // namespace vorlak

#include "platform/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/side_name.h"

namespace vorlak {

namespace {

// Moves path onto a fresh empty file made for the purpose, so no other file is ever replaced.
bool moveBeside(const char* path, std::span<char> kept) {
    File placeholder;
    if (!createFileBeside(placeholder, path, kept)) return false;
    closeFile(placeholder);
    if (std::rename(path, kept.data()) == 0) return true;
    ::unlink(kept.data());
    return false;
}

} // namespace

bool keepFileBeside(const char* path, std::span<char> kept, bool& movedAway) {
    movedAway = false;
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        if (!makeSideName(path, attempt, kept)) return false;
        if (::link(path, kept.data()) == 0) return true;
        if (errno == EEXIST) continue;
        // EPERM, EOPNOTSUPP (no hard links here), EMLINK: keep the file by moving it instead.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
        movedAway = moveBeside(path, kept);
        return movedAway;
    }
    return false;
}

} // namespace vorlak

#include "intake/console_text.h"

#include <cstddef>

#include "platform/console.h"

namespace vorlak {

namespace {

// Prints text in chunks, control bytes and DEL replaced; a path of any length fits.
void printSafePath(std::string_view text) {
    char chunk[256];
    std::size_t used = 0;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        chunk[used++] = byte < 32 || byte == 127 ? '?' : c;
        if (used == sizeof chunk - 1) {
            chunk[used] = '\0';
            consolePrint("%s", chunk);
            used = 0;
        }
    }
    chunk[used] = '\0';
    consolePrint("%s", chunk);
}

} // namespace

void printPathWarning(const char* message, std::string_view path, std::string_view pathTail) {
    consolePrint("%s", message);
    printSafePath(path);
    printSafePath(pathTail);
    consolePrint("\n");
}

} // namespace vorlak

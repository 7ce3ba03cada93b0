/*
 * Builds message texts with snprintf, which cuts a text too long for the buffer and still ends it
 * with a zero.
 */
#include "archive/archive_messages.h"

#include <cstdio>
#include <cstring>

namespace vorlak {

const char* searchingMessage(const InternalName& name, MessageBuffer& text) {
    char shown[InternalNameSize + 1];
    for (std::size_t i = 0; i < InternalNameSize; ++i) {
        // The bytes are unsigned, so 128 to 255 fail the upper test instead of turning negative.
        shown[i] = name[i] < 32 || name[i] >= 128 ? '?' : static_cast<char>(name[i]);
    }
    shown[InternalNameSize] = '\0';
    std::snprintf(text.data(), text.size(), "\nSearching Vorlak archive: %s\n\n", shown);
    return text.data();
}

const char* loadErrorMessage(ErrorCode code, const char* volume, MessageBuffer& text) {
    const char* message = errorMessage(code);
    const char* slot = std::strstr(message, "%s");
    if (slot == nullptr) {
        std::snprintf(text.data(), text.size(), "\nError: %s\n", message);
    } else {
        // The precision prints the part before "%s" and slot + 2 skips the marker. For "can't open
        // archive %s" that is 19 characters, the volume and an empty rest; for a message that
        // begins with the marker the precision is 0.
        std::snprintf(text.data(), text.size(), "\nError: %.*s%s%s\n",
                      static_cast<int>(slot - message), message, volume, slot + 2);
    }
    return text.data();
}

const char* writeFailureMessage(const WriteResult& result, MessageBuffer& text) {
    const char* format = result.outcome == WriteOutcome::WriteError
                             ? "\nFatal Error writing %s (disk is fool?)\n"
                             : "\nFatal Error: Can't create/update %s\n";
    std::snprintf(text.data(), text.size(), format, result.volume.data());
    return text.data();
}

} // namespace vorlak

/*
 * Prints a load failure, passing the message as an argument and never as the format, so its "%s"
 * is replaced here by hand.
 */
#include "archive/load_error.h"

#include <cstring>

#include "platform/console.h"

namespace vorlak {

void printLoadError(ErrorCode code, const char* volumeName) {
    const char* message = errorMessage(code);
    const char* slot = std::strstr(message, "%s");
    consolePrint("\nError: ");
    if (slot == nullptr) {
        consolePrint("%s", message);
    } else {
        // The precision stops the message at the slot; slot + 2 resumes behind it.
        consolePrint("%.*s%s%s", static_cast<int>(slot - message), message, volumeName, slot + 2);
    }
    consolePrint("\n");
}

} // namespace vorlak

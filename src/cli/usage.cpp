#include "cli/usage.h"

#include "platform/console.h"

namespace vorlak {

void printUsage() {
    consolePrint("%s", UsageText);
}

} // namespace vorlak

/*
 * Prints the fixed usage and help texts as %s arguments, so a percent sign in them would print
 * literally.
 */
#include "cli/usage.h"

#include "platform/console.h"

namespace vorlak {

void printUsage() {
    consolePrint("%s", UsageText);
}

void printHelp() {
    consolePrint("%s%s", UsageText, HelpText);
}

} // namespace vorlak

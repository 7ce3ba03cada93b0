/*
 * Prints the banner as an argument, so its text is never parsed as a format.
 */
#include "cli/banner.h"

#include "platform/console.h"

namespace vorlak {

void printBanner() {
    consolePrint("%s", BannerText);
}

} // namespace vorlak

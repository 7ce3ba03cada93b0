// The first lines every run prints.
#pragma once

namespace vorlak {

// VORLAK_VERSION comes from the build (the project version).
inline constexpr const char* BannerText =
    "vorlak " VORLAK_VERSION " - packs Hobeta and plain files into TR-DOS archives (.$V)\n";

void printBanner();

} // namespace vorlak

// The first lines every run prints.
#pragma once

namespace vorlak {

inline constexpr const char* BannerText =
    "vorlak 1.0.0 - packs Hobeta and plain files into TR-DOS archives (.$V)\n";

void printBanner();

} // namespace vorlak

// The usage text, printed for an unusable command line.
#pragma once

namespace vorlak {

inline constexpr const char* UsageText =
    "\nUsage:  vorlak [options] vrkfile [files...]\n\n"
    "vrkfile = Vorlak archive in hobeta format name. Default extension is .$V\n"
    "file    = Names of files to compress. Wildcards *,? ok.\n"
    "          Default is ALL hobeta files (*.$*).\n\n"
    "   Valid options are:\n\n"
    "-name  xxxxx  Define internal archive name\n"
    "-split xxxxx  Set splitsize in bytes (for non-hobeta files)\n"
    "-start xxxxx  Set trdos start address (for non-hobeta files)\n"
    "-ext   x      Set trdos extension character (for non-hobeta files)\n\n";

void printUsage();

} // namespace vorlak

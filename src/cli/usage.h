// The usage text, printed for an unusable command line.
#pragma once

namespace vorlak {

// Keeps the command-line help as two string constants, with two functions to print it: the short
// text alone, or both in sequence. UsageText ends with an empty line, so HelpText can follow it
// directly without a separator. Adjacent literals are joined with nothing between them, so each
// printed line must carry its own \n. The patterns in HelpText stand in single quotes because a
// shell would otherwise expand the * and take $B or $C for a variable.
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

// What `vorlak --help` adds after the usage text: the forms the usage text does not show.
inline constexpr const char* HelpText =
    "Disk images: a pattern may look into a .trd or .scl image as into a folder of\n"
    "its files, named as Hobeta files are (quote it for the shell):\n"
    "  vorlak games 'disks/elite.trd/*'     every file of the image\n"
    "  vorlak basic '*.scl/*.$B'            the BASIC files of every .scl here\n"
    "An archive name inside a .trd or .scl image keeps the archive in the image\n"
    "(created when missing; its other files never move):\n"
    "  vorlak 'games.trd/GAMES' '*.$C'      the archive GAMES in games.trd\n"
    "-boot puts a boot program and the unpacker beside such an archive, so that RUN\n"
    "on the Spectrum unpacks it onto the disk; without files only they are written:\n"
    "  vorlak -boot 'games.trd/GAMES'       boot, unvorlak.$B and unvorlak.$C too\n\n"
    "Tapes: a pattern may look into a .tap or .tzx tape as into a folder of the\n"
    "TR-DOS files it holds, each the Hobeta file its disk copy would be:\n"
    "  vorlak games 'tapes/elite.tap/*'     every file of the tape\n"
    "  vorlak code '*.tzx/*.$C'             the CODE files of every .tzx here\n\n";

// UsageText without HelpText: -boot and the image and tape forms appear only in printHelp's
// output.
void printUsage();

// The usage text and HelpText.
void printHelp();

} // namespace vorlak

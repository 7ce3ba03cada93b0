// The command line of unvorlak: options in the usual short and long forms, the archive and the
// name patterns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vorlak {

enum class Command : std::uint8_t {
    Extract, // into Hobeta files (or raw files with -r)
    List,    // -l, or -v for the long form
    Test,    // -t
    Pipe,    // -p: raw data to standard output
    Trd,     // --trd FILE
    Scl,     // --scl FILE
    Show,    // --show: screens as pictures, BASIC programs as listings
};

struct UnvorlakOptions {
    Command command = Command::Extract;
    const char* archive = nullptr;     // the first argument that is not an option
    const char* directory = nullptr;   // -d DIR: where extracted files (or pictures) go
    const char* imagePath = nullptr;   // the FILE of --trd or --scl
    bool overwrite = false;            // -o; -n sets it back
    bool quiet = false;                // -q
    bool raw = false;                  // -r
    bool verbose = false;              // -v: the long listing
    bool ignoreCase = false;           // -C: NAMES and -x NAMES match letters in either case
    std::vector<const char*> patterns; // the arguments after the archive
    std::vector<const char*> excluded; // -x NAMES: entries to leave out
};

enum class ParseOutcome : std::uint8_t { Run, Help, Version, Unusable };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    std::array<char, 160> message{}; // why the command line is unusable
};

// Scans argv[1..argc-1]. Short options may be grouped (-lq) and take their value attached or
// as the next argument (-dDIR, -d DIR); long options take it after '=' or as the next argument.
// Options may come anywhere; "--" makes every later argument a non-option. -x takes every
// argument after it up to the next option (or the end) as a name to leave out.
[[nodiscard]] ParseResult parseOptions(int argc, const char* const* argv, UnvorlakOptions& options);

} // namespace vorlak

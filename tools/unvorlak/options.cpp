/*
 * Turns the argument vector into options in one pass from left to right. The loop in parseOptions
 * keeps plain arguments itself and hands options to scanLong or scanShortGroup, which share a Scan
 * with the options being filled, the result and the command chosen so far. A scanner that takes a
 * following argument as a value moves the loop's index past it, and one that returns false ends
 * the parse with its message set. Names and values are kept as pointers into argv, so those
 * strings must outlive the options.
 */
#include "options.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vorlak {

namespace {

const char* commandOption(Command command) {
    switch (command) {
    case Command::Extract: return "";
    case Command::List: return "-l";
    case Command::Test: return "-t";
    case Command::Pipe: return "-p";
    case Command::Trd: return "--trd";
    case Command::Scl: return "--scl";
    case Command::Show: return "--show";
    }
    return "";
}

struct Scan {
    UnvorlakOptions& options;
    ParseResult result;
    // Needed beside options.command, whose default Extract can't show whether an option chose it.
    bool commandGiven = false;
    const char* commandText = ""; // the option that gave the command, as typed
};

// Returns false in every case, so that a scanner can record the message and stop in one statement.
// A message too long for the array is cut.
[[gnu::format(printf, 2, 3)]] bool unusable(Scan& scan, const char* format, ...) {
    scan.result.outcome = ParseOutcome::Unusable;
    va_list args;
    va_start(args, format);
    std::vsnprintf(scan.result.message.data(), scan.result.message.size(), format, args);
    va_end(args);
    return false;
}

// The same command may be given twice: -l and -v both select List. The latest spelling is kept for
// messages, so -l -v -t reports that -v and -t exclude each other.
bool setCommand(Scan& scan, Command command, const char* text = nullptr) {
    if (text == nullptr) text = commandOption(command);
    if (scan.commandGiven && scan.options.command != command) {
        return unusable(scan, "options %s and %s exclude each other", scan.commandText, text);
    }
    scan.commandGiven = true;
    scan.commandText = text;
    scan.options.command = command;
    return true;
}

// One group of short options, without its '-'. A value-taking option ends the group: the rest
// of the group is its value, or else the next argument.
bool scanShortGroup(Scan& scan, const char* group, int& index, int argc, const char* const* argv) {
    for (const char* p = group; *p != '\0'; ++p) {
        switch (*p) {
        case 'l':
            if (!setCommand(scan, Command::List)) return false;
            break;
        case 't':
            if (!setCommand(scan, Command::Test)) return false;
            break;
        case 'p':
            if (!setCommand(scan, Command::Pipe)) return false;
            break;
        case 'v':
            if (!setCommand(scan, Command::List, "-v")) return false;
            scan.options.verbose = true;
            break;
        case 'C': scan.options.ignoreCase = true; break;
        case 'x': {
            std::vector<const char*>& excluded = scan.options.excluded;
            const std::size_t before = excluded.size();
            if (p[1] != '\0') excluded.push_back(p + 1);
            // Names run up to an argument that starts with '-' and has more behind it; a lone '-'
            // counts as a name. An archive typed straight after the names would be taken as one of
            // them, so it has to stand before -x or behind another option or "--".
            while (index + 1 < argc && !(argv[index + 1][0] == '-' && argv[index + 1][1] != '\0')) {
                excluded.push_back(argv[++index]);
            }
            // Compared with the count before this option, so a second -x without names is caught
            // even when the first one had some.
            if (excluded.size() == before) return unusable(scan, "option -x needs a name");
            return true;
        }
        case 'o': scan.options.overwrite = true; break;
        case 'n': scan.options.overwrite = false; break;
        case 'q': scan.options.quiet = true; break;
        case 'r': scan.options.raw = true; break;
        case 'd':
            if (p[1] != '\0') {
                scan.options.directory = p + 1;
            } else if (index + 1 < argc) {
                scan.options.directory = argv[++index];
            } else {
                return unusable(scan, "option -d needs a directory");
            }
            // Reached with an empty string only when the value was a separate argument, as in -d
            // "".
            if (scan.options.directory[0] == '\0')
                return unusable(scan, "option -d needs a directory");
            return true;
        default:
            // The casts keep bytes from 128 up from turning negative where char is signed. Bytes
            // outside printable ASCII are reported in hex, so they don't reach the message raw.
            if (static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) >= 127) {
                return unusable(scan, "unknown option byte 0x%02X", static_cast<unsigned char>(*p));
            }
            return unusable(scan, "unknown option -%c", *p);
        }
    }
    return true;
}

bool scanLong(Scan& scan, const char* text, int& index, int argc, const char* const* argv) {
    const char* equals = std::strchr(text, '=');
    const std::size_t nameLength =
        equals != nullptr ? static_cast<std::size_t>(equals - text) : std::strlen(text);
    // Compares the whole name up to '=': for "trd=A.TRD" nameLength is 3, and "tr" or "trdx" does
    // not match "trd".
    auto is = [&](const char* name) {
        return std::strlen(name) == nameLength && std::strncmp(text, name, nameLength) == 0;
    };
    if (is("help") || is("version")) {
        if (equals != nullptr)
            return unusable(scan, "option --%s takes no value", is("help") ? "help" : "version");
        // The first of --help and --version wins. Scanning goes on, so an unusable option after it
        // still replaces the outcome.
        if (scan.result.outcome == ParseOutcome::Run) {
            scan.result.outcome = is("help") ? ParseOutcome::Help : ParseOutcome::Version;
        }
        return true;
    }
    if (is("show")) {
        if (equals != nullptr) return unusable(scan, "option --show takes no value");
        return setCommand(scan, Command::Show);
    }
    if (is("trd") || is("scl")) {
        const char* option = is("trd") ? "--trd" : "--scl";
        if (!setCommand(scan, is("trd") ? Command::Trd : Command::Scl)) return false;
        const char* value = nullptr;
        if (equals != nullptr) {
            value = equals + 1;
        } else if (index + 1 < argc) {
            value = argv[++index];
        }
        if (value == nullptr || value[0] == '\0')
            return unusable(scan, "option %s needs a file name", option);
        scan.options.imagePath = value;
        return true;
    }
    // At most 40 characters of the name are quoted, and the precision also leaves out '=' and the
    // value.
    return unusable(scan, "unknown option --%.*s",
                    static_cast<int>(nameLength > 40 ? 40 : nameLength), text);
}

} // namespace

ParseResult parseOptions(int argc, const char* const* argv, UnvorlakOptions& options) {
    Scan scan{options, {}};
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // A lone "-" is a plain argument and can name the archive; "--" passes this test and is
        // dealt with below.
        const bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
        if (!isOption) {
            if (options.archive == nullptr) {
                options.archive = argument;
            } else {
                options.patterns.push_back(argument);
            }
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        const bool ok = argument[1] == '-' ? scanLong(scan, argument + 2, index, argc, argv)
                                           : scanShortGroup(scan, argument + 1, index, argc, argv);
        if (!ok) return scan.result;
    }
    // Help and version leave before the checks below, so they need no archive.
    if (scan.result.outcome != ParseOutcome::Run) return scan.result;

    if (options.archive == nullptr) {
        unusable(scan, "no archive named");
        return scan.result;
    }
    if (options.directory != nullptr && options.command != Command::Extract &&
        options.command != Command::Show) {
        unusable(scan, "option -d applies to extraction and --show only, not to %s",
                 scan.commandText);
    }
    return scan.result;
}

} // namespace vorlak

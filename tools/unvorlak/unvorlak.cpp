#include "unvorlak.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archive_loader.h"
#include "archive/archive_messages.h"
#include "archive_entries.h"
#include "archive_lookup.h"
#include "commands.h"
#include "help_text.h"
#include "options.h"
#include "platform/console.h"
#include "reason.h"
#include "wildcard.h"

namespace vorlak {

namespace {

// The more serious of two statuses: the unusable command line (-1) above everything, otherwise
// the higher one.
int worse(int a, int b) {
    if (a == UnvorlakStatus::Unusable || b == UnvorlakStatus::Unusable)
        return UnvorlakStatus::Unusable;
    return std::max(a, b);
}

// Ends the run. When what the run was asked for goes to standard output (a listing, a test
// report, data, a text asked for), a write there that failed makes the status at least 13;
// the progress lines of an extraction are no such output.
int finish(int status, bool outputIsTheProduct) {
    if (const int error = standardOutputError(); error != 0 && outputIsTheProduct) {
        errorPrint("\nError: can't write standard output%s\n", reasonSuffix(error).data());
        return worse(status, UnvorlakStatus::WriteFailed);
    }
    return status;
}

// Standard output carries the entries' data (-p) or a disk image (--trd - or --scl -).
bool dataOnStandardOutput(const UnvorlakOptions& options) {
    const bool image = options.command == Command::Trd || options.command == Command::Scl;
    return options.command == Command::Pipe || (image && std::strcmp(options.imagePath, "-") == 0);
}

// Loads the archive the way vorlak does and names it as vorlak does, except when standard
// output carries data or when asked to be quiet.
int loadArchive(UnvorlakRun& run, const UnvorlakOptions& options) {
    ArchiveState& archive = run.archive;
    if (!setArchiveName(archive, options.archive)) {
        errorPrint("\nError: archive name too long\n");
        return UnvorlakStatus::Unusable;
    }
    archive.image.appendPosition = 0;
    const OpenResult opened = openArchive(archive, run.loaderBuffer);
    const bool silent = options.quiet || dataOnStandardOutput(options);
    if (opened.firstVolumeValid && !silent) {
        consolePrint("%s", searchingMessage(archive.internalName, run.message));
    }
    switch (opened.outcome) {
    case OpenOutcome::Loaded: return UnvorlakStatus::Done;
    case OpenOutcome::New:
        errorPrint("\nError: no archive %s (nor %s0)\n", archive.name.data(), archive.name.data());
        return UnvorlakStatus::NoArchive;
    case OpenOutcome::Failed:
        errorPrint("%s", loadErrorMessage(opened.error, opened.volume.data(), run.message));
        return static_cast<int>(opened.error);
    }
    return UnvorlakStatus::Done;
}

// Every name of a list that matches nothing is named in a warning; true when one is.
bool warnOfUnmatched(const std::vector<const char*>& names, const std::vector<bool>& used,
                     const char* what) {
    bool any = false;
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (used[p]) continue;
        errorPrint("Warning: no entry matches %s%s\n", what, names[p]);
        any = true;
    }
    return any;
}

// True when one of names matches name; each one that does is marked in used.
bool matchesAny(const std::vector<const char*>& names, std::vector<bool>& used, const char* name,
                bool ignoreCase) {
    bool matched = false;
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (matchesPattern(names[p], name, ignoreCase)) {
            matched = true;
            used[p] = true;
        }
    }
    return matched;
}

// Gives every entry its PC name and marks those that NAMES choose (all without NAMES) and
// -x NAMES do not leave out. A name of either list that matches nothing makes the status 11,
// and so does a selection left empty; the command then runs on what was chosen, if anything.
int selectEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    clearNames(run.names);
    run.selectedCount = 0;
    std::vector<bool> patternUsed(options.patterns.size(), false);
    std::vector<bool> exclusionUsed(options.excluded.size(), false);
    EntryWalk walk;
    EntryRef entry;
    while (nextEntry(run.archive.image, walk, entry)) {
        const PcName& name = addName(run.names, hobetaFileName(entry.fields));
        bool chosen = options.patterns.empty() ||
                      matchesAny(options.patterns, patternUsed, name.data(), options.ignoreCase);
        if (matchesAny(options.excluded, exclusionUsed, name.data(), options.ignoreCase)) {
            chosen = false;
        }
        run.selected[entry.index] = chosen;
        if (chosen) ++run.selectedCount;
    }
    bool unmatched = warnOfUnmatched(options.patterns, patternUsed, "");
    unmatched = warnOfUnmatched(options.excluded, exclusionUsed, "-x ") || unmatched;
    if (run.selectedCount == 0) {
        if (!unmatched) errorPrint("Warning: no entry selected\n");
        return UnvorlakStatus::NothingMatches;
    }
    return unmatched ? UnvorlakStatus::NothingMatches : UnvorlakStatus::Done;
}

} // namespace

int runUnvorlak(int argc, const char* const* argv, UnvorlakRun& run) {
    if (argc < 2) {
        errorPrint("%s", UnvorlakHelpText);
        return finish(UnvorlakStatus::Unusable, false);
    }
    UnvorlakOptions options;
    const ParseResult parsed = parseOptions(argc, argv, options);
    switch (parsed.outcome) {
    case ParseOutcome::Help: consolePrint("%s", UnvorlakHelpText); return finish(0, true);
    case ParseOutcome::Version: consolePrint("%s", UnvorlakVersionText); return finish(0, true);
    case ParseOutcome::Unusable:
        errorPrint("unvorlak: %s\nTry 'unvorlak --help' for more information.\n",
                   parsed.message.data());
        return finish(UnvorlakStatus::Unusable, false);
    case ParseOutcome::Run: break;
    }
    const bool imageToFile = (options.command == Command::Trd || options.command == Command::Scl) &&
                             !dataOnStandardOutput(options);
    const bool product = options.command != Command::Extract && !imageToFile;

    // A name that is not there as typed may be there in another case.
    const ArchiveLookup lookup = lookUpArchive(options.archive);
    switch (lookup.outcome) {
    case LookupOutcome::AsTyped: break;
    case LookupOutcome::Found: options.archive = lookup.name.data(); break;
    case LookupOutcome::Several:
        errorPrint("\nError: no archive %s; these differ from it only in case: %s\n",
                   options.archive, lookup.candidates.data());
        return finish(UnvorlakStatus::NoArchive, product);
    }
    if (int status = loadArchive(run, options); status != UnvorlakStatus::Done) {
        return finish(status, product);
    }
    findArchiveFiles(run.archive, run.files);
    const int selection = selectEntries(run, options);
    if (run.selectedCount == 0) return finish(selection, product);
    int status = UnvorlakStatus::Done;
    switch (options.command) {
    case Command::List: status = listEntries(run, options); break;
    case Command::Test: status = testEntries(run, options); break;
    case Command::Extract: status = extractEntries(run, options); break;
    case Command::Pipe: status = pipeEntries(run, options); break;
    case Command::Trd:
    case Command::Scl: status = writeDiskImage(run, options); break;
    }
    return finish(worse(status, selection), product);
}

} // namespace vorlak

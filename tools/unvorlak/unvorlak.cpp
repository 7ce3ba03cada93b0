#include "unvorlak.h"

#include <vector>

#include "archive/archive_loader.h"
#include "archive/archive_messages.h"
#include "archive_entries.h"
#include "commands.h"
#include "help_text.h"
#include "options.h"
#include "platform/console.h"
#include "platform/lock.h"
#include "wildcard.h"

namespace vorlak {

namespace {

int finish(int status) {
    consoleFlush();
    return status;
}

// Loads the archive the way vorlak does and names it as vorlak does, except when standard
// output carries data (-p) or when asked to be quiet.
int loadArchive(UnvorlakRun& run, const UnvorlakOptions& options) {
    ArchiveState& archive = run.archive;
    if (!setArchiveName(archive, options.archive)) {
        consolePrint("\nError: archive name too long\n");
        return UnvorlakStatus::Unusable;
    }
    archive.image.appendPosition = 0;
    DirectoryLock lock; // an update under way finishes before the archive is read
    (void)lockDirectoryOf(lock, archive.name.data(), LockMode::Shared);
    const OpenResult opened = openArchive(archive, run.loaderBuffer);
    unlockDirectory(lock);
    const bool silent = options.quiet || options.command == Command::Pipe;
    if (opened.firstVolumeValid && !silent) {
        consolePrint("%s", searchingMessage(archive.internalName, run.message));
    }
    switch (opened.outcome) {
    case OpenOutcome::Loaded: return UnvorlakStatus::Done;
    case OpenOutcome::New:
        consolePrint("\nError: no archive %s (nor %s0)\n", archive.name.data(),
                     archive.name.data());
        return UnvorlakStatus::NoArchive;
    case OpenOutcome::Failed:
        consolePrint("%s", loadErrorMessage(opened.error, opened.volume.data(), run.message));
        return static_cast<int>(opened.error);
    }
    return UnvorlakStatus::Done;
}

// Gives every entry its PC name and marks those that NAMES choose (all without NAMES).
int selectEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    clearNames(run.names);
    run.selectedCount = 0;
    std::vector<bool> patternUsed(options.patterns.size(), false);
    EntryWalk walk;
    EntryRef entry;
    while (nextEntry(run.archive.image, walk, entry)) {
        const PcName& name = addName(run.names, hobetaFileName(entry.fields));
        bool chosen = options.patterns.empty();
        for (std::size_t p = 0; p < options.patterns.size(); ++p) {
            if (matchesPattern(options.patterns[p], name.data())) {
                chosen = true;
                patternUsed[p] = true;
            }
        }
        run.selected[entry.index] = chosen;
        if (chosen) ++run.selectedCount;
    }
    // With -p standard output carries data: only a fatal error may go there.
    const bool warn = options.command != Command::Pipe;
    for (std::size_t p = 0; p < options.patterns.size(); ++p) {
        if (warn && !patternUsed[p])
            consolePrint("Warning: no entry matches %s\n", options.patterns[p]);
    }
    if (run.selectedCount == 0) {
        consolePrint("\nError: no entry matches the names given\n");
        return UnvorlakStatus::NothingMatches;
    }
    return UnvorlakStatus::Done;
}

} // namespace

int runUnvorlak(int argc, const char* const* argv, UnvorlakRun& run) {
    if (argc < 2) {
        consolePrint("%s", UnvorlakHelpText);
        return finish(UnvorlakStatus::Unusable);
    }
    UnvorlakOptions options;
    const ParseResult parsed = parseOptions(argc, argv, options);
    switch (parsed.outcome) {
    case ParseOutcome::Help: consolePrint("%s", UnvorlakHelpText); return finish(0);
    case ParseOutcome::Version: consolePrint("%s", UnvorlakVersionText); return finish(0);
    case ParseOutcome::Unusable:
        consolePrint("unvorlak: %s\nTry 'unvorlak --help' for more information.\n",
                     parsed.message.data());
        return finish(UnvorlakStatus::Unusable);
    case ParseOutcome::Run: break;
    }

    if (int status = loadArchive(run, options); status != UnvorlakStatus::Done) {
        return finish(status);
    }
    if (int status = selectEntries(run, options); status != UnvorlakStatus::Done) {
        return finish(status);
    }
    switch (options.command) {
    case Command::List: return finish(listEntries(run, options));
    case Command::Test: return finish(testEntries(run, options));
    case Command::Extract: return finish(extractEntries(run, options));
    case Command::Pipe: return finish(pipeEntries(run, options));
    case Command::Trd:
    case Command::Scl: return finish(writeDiskImage(run, options));
    }
    return finish(UnvorlakStatus::Done);
}

} // namespace vorlak

#include "unvorlak.h"

#include <algorithm>
#include <vector>

#include "archive/archive_loader.h"
#include "archive/archive_messages.h"
#include "archive/archive_name.h"
#include "archive_entries.h"
#include "commands.h"
#include "help_text.h"
#include "image_source.h"
#include "options.h"
#include "platform/console.h"
#include "recovery.h"
#include "volume_set.h"
#include "wildcard.h"

namespace vorlak {

namespace {

int finish(int status) {
    consoleFlush();
    return status;
}

void printRecoveryProblems(const RecoveryReport& report) {
    for (std::size_t i = 0; i < report.problemCount; ++i) {
        errorPrint("Warning: %s\n", report.problems[i].data());
    }
    if (report.problemsLeftOut > 0)
        errorPrint("Warning: %zu more problems not shown\n", report.problemsLeftOut);
}

// Loads the archive with vorlak's own loader, for its message and status, when nothing can be
// recovered from it.
int loadStrictly(UnvorlakRun& run, bool silent) {
    ArchiveState& archive = run.archive;
    archive.image.appendPosition = 0;
    const OpenResult opened = openArchive(archive, run.loaderBuffer);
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

// The first file, when it cannot be opened, makes the archive one that cannot be opened; a
// later one is missing as far as the load can tell. A file whose bytes stop short of its size
// while they are read is an invalid one.
int failUnreadable(UnvorlakRun& run, std::size_t k, bool silent) {
    clearRecoveryReport(run.recovery);
    const VolumeFile& first = run.volumes.files[0];
    if (k > 0 && first.present && first.headerBytes == HobetaHeaderSize && !silent) {
        InternalName name{};
        std::copy_n(first.header.begin() + HobetaField::Name, InternalNameSize, name.begin());
        consolePrint("%s", searchingMessage(name, run.message));
    }
    const ErrorCode error = run.volumes.files[k].cutWhileRead ? ErrorCode::InvalidHobeta
                            : k == 0                          ? ErrorCode::CantOpenArchive
                                                              : ErrorCode::MissingVolume;
    consolePrint("%s", loadErrorMessage(error, run.volumes.files[k].label.data(), run.message));
    return static_cast<int>(error);
}

// Names the archive that was recovered and says what was wrong with it.
int reportRecovery(UnvorlakRun& run, bool silent) {
    ArchiveState& archive = run.archive;
    const RecoveryReport& report = run.recovery;
    if (!silent) consolePrint("%s", searchingMessage(archive.internalName, run.message));
    printRecoveryProblems(report);
    if (report.entries == 0) {
        errorPrint("\nError: no entry of %s is left whole\n", archive.name.data());
        return UnvorlakStatus::Damaged;
    }
    return UnvorlakStatus::Done;
}

// The archive stored in disk images: the images that follow the first one on the command line
// are taken from the names.
int loadFromImages(UnvorlakRun& run, UnvorlakOptions& options, const ImageArchiveName& place,
                   bool silent) {
    std::size_t images = 0;
    while (images < options.patterns.size() && isImageFile(options.patterns[images])) ++images;
    const std::vector<const char*> more(options.patterns.begin(),
                                        options.patterns.begin() + static_cast<long>(images));
    options.patterns.erase(options.patterns.begin(),
                           options.patterns.begin() + static_cast<long>(images));
    RecoveryReport& report = run.recovery;
    clearRecoveryReport(report);
    ArchiveState& archive = run.archive;
    const ImageGatherResult gathered =
        gatherImageVolumes(place, more, run.imageBuffer, run.volumes, archive, report);
    switch (gathered.outcome) {
    case ImageGather::Gathered: break;
    case ImageGather::Failed:
        errorPrint("%s", gathered.message.data());
        return static_cast<int>(ErrorCode::CantOpenArchive);
    case ImageGather::NoArchive:
        errorPrint("%s", gathered.message.data());
        return UnvorlakStatus::NoArchive;
    }
    archive.mode = run.volumes.series ? VolumeMode::Multi : VolumeMode::Single;
    archive.image.appendPosition = 0;
    recoverArchive(run.volumes, archive.image, report,
                   {fileData(run), run.file.size() - HobetaHeaderSize});
    return reportRecovery(run, silent);
}

// Finds the archive's files as vorlak names them and reads every entry that is intact, going
// on past damage and missing volumes; each problem is one warning on standard error. A sound
// archive loads exactly as vorlak loads it. The archive is named as vorlak names it, except
// when standard output carries data (-p) or when asked to be quiet.
int loadArchive(UnvorlakRun& run, UnvorlakOptions& options) {
    ArchiveState& archive = run.archive;
    const bool silent = options.quiet || options.command == Command::Pipe;
    ImageArchiveName place;
    if (findImageArchive(options.archive, place))
        return loadFromImages(run, options, place, silent);
    if (!setArchiveName(archive, options.archive)) {
        consolePrint("\nError: archive name too long\n");
        return UnvorlakStatus::Unusable;
    }
    if (!settleArchiveName(archive) || !gatherHostVolumes(archive, run.volumes)) {
        clearRecoveryReport(run.recovery);
        return loadStrictly(run, silent);
    }
    // A file that is there but cannot be read is no damage to work around: the load fails
    // as vorlak's does, naming it.
    const auto& files = run.volumes.files;
    for (std::size_t k = 0; k < run.volumes.count; ++k) {
        if (files[k].unreadable) return failUnreadable(run, k, silent);
    }
    archive.mode = run.volumes.series ? VolumeMode::Multi : VolumeMode::Single;
    archive.image.appendPosition = 0;
    RecoveryReport& report = run.recovery;
    clearRecoveryReport(report);
    recoverArchive(run.volumes, archive.image, report,
                   {fileData(run), run.file.size() - HobetaHeaderSize});
    if (report.entries == 0 && report.damaged && (report.namedLost == 0 || !report.volume0Named)) {
        // Nothing to save, or no mark to say that it is an archive at all: say what vorlak
        // would say, unless vorlak would not see the files.
        if (files[0].present || !run.volumes.series) {
            clearRecoveryReport(report);
            return loadStrictly(run, silent);
        }
        printRecoveryProblems(report);
        errorPrint("\nError: no entry found in the volumes of %s\n", archive.name.data());
        return UnvorlakStatus::Damaged;
    }
    if (report.volume0Named) archive.internalName = report.name;
    return reportRecovery(run, silent);
}

// The status of a command on a damaged archive: at least the one that says damage was found.
int withDamage(const UnvorlakRun& run, int status) {
    if (!run.recovery.damaged || status == UnvorlakStatus::Unusable) return status;
    return std::max(status, UnvorlakStatus::Damaged);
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
        return finish(withDamage(run, status));
    }
    switch (options.command) {
    case Command::List: return finish(withDamage(run, listEntries(run, options)));
    case Command::Test: return finish(withDamage(run, testEntries(run, options)));
    case Command::Extract: return finish(withDamage(run, extractEntries(run, options)));
    case Command::Pipe: return finish(withDamage(run, pipeEntries(run, options)));
    case Command::Trd:
    case Command::Scl: return finish(withDamage(run, writeDiskImage(run, options)));
    }
    return finish(UnvorlakStatus::Done);
}

} // namespace vorlak

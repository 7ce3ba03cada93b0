#include "unvorlak.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/archive_entries.h"
#include "archive/archive_loader.h"
#include "archive/archive_locks.h"
#include "archive/archive_messages.h"
#include "archive/archive_name.h"
#include "commands.h"
#include "disk_command.h"
#include "help_text.h"
#include "lost_report.h"
#include "options.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/lock.h"
#include "platform/reason.h"
#include "problem_text.h"
#include "recover/archive_lookup.h"
#include "recover/archive_source.h"
#include "recover/image_source.h"
#include "recover/recovery.h"
#include "recover/volume_set.h"
#include "tape_command.h"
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

void printRecoveryProblems(const RecoveryReport& report) {
    for (std::size_t i = 0; i < report.problemCount; ++i) {
        errorPrint("Warning: %s\n", problemText(report.problems[i]).data());
    }
    if (report.problemsLeftOut > 0)
        errorPrint("Warning: %zu more problems not shown\n", report.problemsLeftOut);
}

// What vorlak's own loader made of the archive, with its message and status: for an archive
// none of whose files is there, and for one nothing can be recovered from.
int reportStrictLoad(UnvorlakRun& run, const OpenResult& opened, bool silent) {
    ArchiveState& archive = run.archive;
    if (opened.firstVolumeValid && !silent) {
        consolePrint("%s", searchingMessage(archive.internalName, run.message));
    }
    switch (opened.outcome) {
    case OpenOutcome::Loaded: findArchiveFiles(run.volumes, run.files); return UnvorlakStatus::Done;
    case OpenOutcome::New:
        errorPrint("\nError: no archive %s (nor %s0)\n", archive.name.data(), archive.name.data());
        return UnvorlakStatus::NoArchive;
    case OpenOutcome::Failed:
        errorPrint("%s", loadErrorMessage(opened.error, opened.volume.data(), run.message));
        return static_cast<int>(opened.error);
    }
    return UnvorlakStatus::Done;
}

// The first file, when it cannot be opened, makes the archive one that cannot be opened; a
// later one is missing as far as the load can tell. A file whose bytes stop short of its size
// while they are read is an invalid one.
int failUnreadable(UnvorlakRun& run, std::size_t k, bool silent) {
    const VolumeFile& first = run.volumes.files[0];
    if (k > 0 && first.present && first.headerBytes == HobetaHeaderSize && !silent) {
        InternalName name{};
        std::copy_n(first.header.begin() + HobetaField::Name, InternalNameSize, name.begin());
        consolePrint("%s", searchingMessage(name, run.message));
    }
    const ErrorCode error = run.volumes.files[k].cutWhileRead ? ErrorCode::InvalidHobeta
                            : k == 0                          ? ErrorCode::CantOpenArchive
                                                              : ErrorCode::MissingVolume;
    errorPrint("%s", loadErrorMessage(error, run.volumes.files[k].label.data(), run.message));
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

// Says that the image holds no archive of the name asked for, and which ones it holds.
void printNoImageArchive(const ImageCatalogue& catalogue, const ImagePlace& place,
                         const ImageGatherResult& gathered) {
    const char* image = gathered.image;
    const ImageArchiveList& archives = gathered.archives;
    std::array<char, 2048> names{};
    imageArchiveNames(catalogue, archives, names);
    int wantedLength = static_cast<int>(InternalNameSize);
    while (wantedLength > 0 && place.name[static_cast<std::size_t>(wantedLength) - 1] == ' ')
        --wantedLength;
    if (archives.count == 0) {
        errorPrint("\nError: no archive in %s\n", image);
    } else if (gathered.inOtherCase) {
        errorPrint("\nError: no archive %.*s in %s; these differ from it only in case: %s\n",
                   wantedLength, reinterpret_cast<const char*>(place.name.data()), image,
                   names.data());
    } else if (place.named) {
        errorPrint("\nError: no archive %.*s in %s; it holds %s\n", wantedLength,
                   reinterpret_cast<const char*>(place.name.data()), image, names.data());
    } else {
        errorPrint("\nError: %s holds %zu archives: %s; name one as %s/NAME\n", image,
                   archives.count, names.data(), image);
    }
}

// Reads every entry of the volumes gathered in run.volumes that is intact into the archive's
// image, adding to run.recovery what was wrong.
void recoverVolumes(UnvorlakRun& run) {
    ArchiveState& archive = run.archive;
    archive.mode = run.volumes.series ? VolumeMode::Multi : VolumeMode::Single;
    archive.image.appendPosition = 0;
    recoverArchive(run.volumes, archive.image, run.recovery,
                   {fileData(run), run.file.size() - HobetaHeaderSize});
}

// The archive stored in disk images: the first one, and the further disks that follow it.
int loadFromImages(UnvorlakRun& run, const ImagePlace& place, std::span<const char* const> more,
                   bool silent) {
    const ImageGatherResult gathered =
        gatherImageVolumes(place, more, run.imageBuffer, run.volumes, run.archive, run.recovery);
    switch (gathered.outcome) {
    case ImageGather::Gathered: break;
    case ImageGather::Failed:
        errorPrint("\nError: can't open archive %s%s\n", gathered.image,
                   imageTroubleText(gathered.why).data());
        return static_cast<int>(ErrorCode::CantOpenArchive);
    case ImageGather::NoArchive:
        if (gathered.archives.count == 0 && !place.named && more.empty())
            return UnvorlakStatus::PlainDisk;
        printNoImageArchive(run.imageBuffer.catalogue, place, gathered);
        return UnvorlakStatus::NoArchive;
    }
    recoverVolumes(run);
    findImageFiles(place.image.data(), more, {gathered.used.data(), gathered.usedCount}, run.files);
    return reportRecovery(run, silent);
}

// Finds the archive's files as vorlak names them and reads every entry that is intact, going
// on past damage and missing volumes; each problem is one warning on standard error. A sound
// archive loads exactly as vorlak loads it.
int loadFromHost(UnvorlakRun& run, const char* typed, bool silent) {
    ArchiveState& archive = run.archive;
    if (!setArchiveName(archive, typed)) {
        errorPrint("\nError: archive name too long\n");
        return UnvorlakStatus::Unusable;
    }
    if (!settleArchiveName(archive) || !gatherHostVolumes(archive, run.volumes)) {
        archive.image.appendPosition = 0;
        return reportStrictLoad(run, openArchive(archive, run.loaderBuffer), silent);
    }
    // A file that is there but cannot be read is no damage to work around: the load fails
    // as vorlak's does, naming it.
    const auto& files = run.volumes.files;
    for (std::size_t k = 0; k < run.volumes.count; ++k) {
        if (files[k].unreadable) return failUnreadable(run, k, silent);
    }
    recoverVolumes(run);
    RecoveryReport& report = run.recovery;
    if (report.entries == 0 && report.damaged && (report.namedLost == 0 || !report.volume0Named)) {
        // Nothing to save, or no mark to say that it is an archive at all: say what vorlak
        // would say, unless vorlak would not see the files. Its loader checks the bytes
        // already read, as it would check the files.
        if (files[0].present || !run.volumes.series) {
            clearRecoveryReport(report);
            VolumeList volumes;
            const std::size_t count = loaderVolumes(run.volumes, volumes);
            archive.image.appendPosition = 0;
            return reportStrictLoad(
                run, loadArchiveVolumes(archive, {volumes.data(), count}, run.loaderBuffer),
                silent);
        }
        printRecoveryProblems(report);
        errorPrint("\nError: no entry found in the volumes of %s\n", archive.name.data());
        return UnvorlakStatus::Damaged;
    }
    if (report.volume0Named) archive.internalName = report.name;
    findArchiveFiles(run.volumes, run.files);
    return reportRecovery(run, silent);
}

// Reads the archive while no update of it is under way: an update that has begun finishes
// first (its directory's lock, shared here), and none begins until the files are read. The
// archive is named as vorlak names it, except when standard output carries data (-p) or when
// asked to be quiet.
int loadArchive(UnvorlakRun& run, const char* typed, const ArchiveSource& source,
                std::span<const char* const> following, bool silent) {
    clearRecoveryReport(run.recovery);
    const bool images = inImages(source);
    DirectoryLocks locks;
    (void)lockArchiveDirectories(locks, images ? source.place.image.data() : nullptr, typed,
                                 LockMode::Shared);
    const int status =
        images ? loadFromImages(run, source.place, following.first(source.moreImages), silent)
               : loadFromHost(run, typed, silent);
    unlockDirectories(locks);
    return status;
}

// The status of a command on a damaged archive: at least the one that says damage was found.
int withDamage(const UnvorlakRun& run, int status) {
    if (!run.recovery.damaged || status == UnvorlakStatus::Unusable) return status;
    return std::max(status, UnvorlakStatus::Damaged);
}

// Every name of a list that matches nothing is named in a warning; true when one is.
bool warnOfUnmatched(std::span<const char* const> names, const std::vector<bool>& used,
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
bool matchesAny(std::span<const char* const> names, std::vector<bool>& used, const char* name,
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
// A NAME that matches only entries that were lost is named as lost (status 12), and sets
// lostChosen; a -x NAME that matches only lost entries has nothing left to leave out.
int selectEntries(UnvorlakRun& run, bool& lostChosen) {
    const NameChoice& choice = run.choice;
    clearNames(run.names);
    run.selectedCount = 0;
    lostChosen = false;
    std::vector<bool> patternUsed(choice.names.size(), false);
    std::vector<bool> exclusionUsed(choice.excluded.size(), false);
    EntryWalk walk;
    EntryRef entry;
    while (nextEntry(run.archive.image, walk, entry)) {
        const PcName& name = addName(run.names, hobetaFileName(entry.fields));
        bool chosen = choice.names.empty() ||
                      matchesAny(choice.names, patternUsed, name.data(), choice.ignoreCase);
        if (matchesAny(choice.excluded, exclusionUsed, name.data(), choice.ignoreCase)) {
            chosen = false;
        }
        run.selected[entry.index] = chosen;
        if (chosen) ++run.selectedCount;
    }
    for (std::size_t p = 0; p < choice.names.size(); ++p) {
        if (!patternUsed[p] && matchesLost(run, choice.names[p], true, true)) {
            patternUsed[p] = true;
            lostChosen = true;
        }
    }
    for (std::size_t p = 0; p < choice.excluded.size(); ++p) {
        if (!exclusionUsed[p] && matchesLost(run, choice.excluded[p], false, false))
            exclusionUsed[p] = true;
    }
    bool unmatched = warnOfUnmatched(choice.names, patternUsed, "");
    unmatched = warnOfUnmatched(choice.excluded, exclusionUsed, "-x ") || unmatched;
    const bool nothingLeft = run.selectedCount == 0 && !lostChosen;
    if (nothingLeft && !unmatched) errorPrint("Warning: no entry selected\n");
    const int status = lostChosen ? UnvorlakStatus::Damaged : UnvorlakStatus::Done;
    return unmatched || nothingLeft ? worse(status, UnvorlakStatus::NothingMatches) : status;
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

    // A tape holds no archive: its files are read as a disk image's own files are.
    if (TapeFormat tape{}; tapeFormatOfName(options.archive, tape)) {
        const PathKind kind = inspectPath(options.archive).kind;
        if (kind == PathKind::Regular || kind == PathKind::Link) {
            run.choice = {options.patterns, options.excluded, options.ignoreCase};
            return finish(runTape(run, options, options.archive, tape), product);
        }
    }
    // A name that is not there as typed may be there in another case.
    const ArchiveLookup lookup = lookUpArchive(options.archive);
    const char* archive = options.archive;
    switch (lookup.outcome) {
    case LookupOutcome::AsTyped: break;
    case LookupOutcome::Found: archive = lookup.name.data(); break;
    case LookupOutcome::Several:
        errorPrint("\nError: no archive %s; these differ from it only in case: %s\n",
                   options.archive, lookup.candidates.data());
        return finish(UnvorlakStatus::NoArchive, product);
    }
    // The arguments after the archive: the further disks of a series in images, then NAMES.
    // The disks, like the first, may be typed in another case.
    std::vector<const char*> arguments(options.patterns.begin(), options.patterns.end());
    std::vector<PathBuffer> foundDisks(arguments.size());
    if (isImageName(archive) || inImages(classifyArchive(archive, arguments))) {
        const DisksLookup disks = lookUpFurtherDisks(arguments, foundDisks);
        if (disks.outcome == LookupOutcome::Several) {
            errorPrint("\nError: no disk image %s; these differ from it only in case: %s\n",
                       arguments[disks.at], disks.candidates.data());
            return finish(UnvorlakStatus::NoArchive, product);
        }
    }
    const std::span<const char* const> following(arguments);
    const ArchiveSource source = classifyArchive(archive, following);
    run.choice = {following.subspan(source.moreImages), options.excluded, options.ignoreCase};
    // A listing shown is text another program may read: no heading of the archive before it.
    const bool silent =
        options.quiet || dataOnStandardOutput(options) || options.command == Command::Show;
    if (int status = loadArchive(run, archive, source, following, silent);
        status == UnvorlakStatus::PlainDisk) {
        return finish(runPlainDisk(run, options, source.place.image.data()), product);
    } else if (status != UnvorlakStatus::Done) {
        return finish(status, product);
    }
    bool lostChosen = false;
    const int selection = selectEntries(run, lostChosen);
    // What NAMES chose was all lost: a listing and a test still say so where they report.
    const bool reportsLost = options.command == Command::List || options.command == Command::Test;
    if (run.selectedCount == 0 && !(lostChosen && reportsLost))
        return finish(withDamage(run, selection), product);
    int status = UnvorlakStatus::Done;
    switch (options.command) {
    case Command::List: status = listEntries(run, options); break;
    case Command::Test: status = testEntries(run, options); break;
    case Command::Extract: status = extractEntries(run, options); break;
    case Command::Pipe: status = pipeEntries(run, options); break;
    case Command::Trd:
    case Command::Scl: status = writeDiskImage(run, options); break;
    case Command::Show: status = showEntries(run, options); break;
    }
    return finish(withDamage(run, worse(status, selection)), product);
}

} // namespace vorlak

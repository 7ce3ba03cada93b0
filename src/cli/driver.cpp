#include "cli/driver.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include "archive/archive_loader.h"
#include "archive/archive_locks.h"
#include "archive/archive_messages.h"
#include "archive/volume_writer.h"
#include "cli/banner.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "image/image_archives.h"
#include "implode/imploder.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/reason.h"
#include "store/archive_in_image.h"

namespace vorlak {

namespace {

constexpr int StatusWritten = 0;
constexpr int StatusNothingToDo = 10;
constexpr int StatusFailed = -1;

// Everything a run owns, once, with a fixed size: it lives in static storage.
struct RunState {
    ArchiveState archive;
    ImageArchive disk; // when the archive's volumes are files in a disk image
    EntryBuffers buffers;
    Imploder engine;
    MessageBuffer message{}; // the text of an outcome being reported
};

// Every default of the run state is zero, so it takes no room in the program file and its pages
// are only touched as the run uses them.
RunState& runState() {
    static constinit RunState state{};
    return state;
}

int finish(int status) {
    consoleFlush();
    return status;
}

// Opens the archive in the image place names. A problem with the image itself is reported here,
// and the result is then nullopt.
std::optional<OpenResult> openInImage(RunState& run) {
    const ImageOpenResult opened = openArchiveInImage(run.disk, run.archive, run.buffers.input);
    switch (opened.outcome) {
    case ImageOpenOutcome::Opened: return opened.archive;
    case ImageOpenOutcome::CantRead:
        consolePrint("\nError: can't read %s%s\n", run.disk.place.image.data(),
                     reasonSuffix(opened.error).data());
        break;
    case ImageOpenOutcome::Damaged:
        describeImageCheck(opened.check, run.message);
        consolePrint("\nError: damaged disk image %s: %s\n", run.disk.place.image.data(),
                     run.message.data());
        break;
    }
    return std::nullopt;
}

int writeInImage(RunState& run) {
    const ImageWriteResult written = writeArchiveToImage(run.disk, run.archive);
    const char* path = run.disk.place.image.data();
    switch (written.outcome) {
    case ImageWriteOutcome::Written: return StatusWritten;
    case ImageWriteOutcome::NoRoom:
        consolePrint("\nError: the archive does not fit on %s (sectors: %u needed, %u free; "
                     "catalogue entries: %zu needed, %zu free)\n",
                     path, written.room.sectorsNeeded, written.room.sectorsFree,
                     written.room.entriesNeeded, written.room.entriesFree);
        break;
    case ImageWriteOutcome::Changed:
        consolePrint("\nError: %s changed while the archive was made; it is left as it is now\n",
                     path);
        break;
    case ImageWriteOutcome::CantReread:
        consolePrint("\nError: can't read %s again before replacing it%s; it is left as it is\n",
                     path, reasonSuffix(written.error).data());
        break;
    case ImageWriteOutcome::CantCreate:
    case ImageWriteOutcome::WriteError: {
        WriteResult failure{written.outcome == ImageWriteOutcome::WriteError
                                ? WriteOutcome::WriteError
                                : WriteOutcome::CantCreate,
                            run.disk.place.image};
        consolePrint("%s", writeFailureMessage(failure, run.message));
        break;
    }
    }
    return StatusFailed;
}

} // namespace

int runVorlak(int argc, const char* const* argv) {
    ignoreWriteSignals();
    printBanner();
    CommandLine line;
    if (argc < 2 || !scanArguments(argc, argv, line) || line.archiveName == nullptr) {
        // "--help" is an unusable option like any other; asked for first, it says more.
        if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
            printHelp();
        } else {
            printUsage();
        }
        return finish(StatusFailed);
    }
    static const char* const DefaultPattern = "*.$*";
    if (line.filePatterns.empty()) line.filePatterns.push_back(DefaultPattern);

    RunState& run = runState();
    ArchiveState& archive = run.archive;
    if (!setArchiveName(archive, line.archiveName)) {
        consolePrint("\nError: archive name too long\n");
        return finish(StatusFailed);
    }
    archive.image.appendPosition = 0;

    // A name inside a .trd or .scl file places the archive in that disk image.
    const bool inImage = findImagePlace(line.archiveName, run.disk.place);
    if (run.disk.place.error != 0) {
        consolePrint("\nError: can't examine %s%s\n", run.disk.place.image.data(),
                     reasonSuffix(run.disk.place.error).data());
        return finish(StatusFailed);
    }
    // Another run on the same archive finishes its update before this one reads the archive, so
    // that this run adds to what that one wrote. Holding the lock alone, the run may clear away
    // what runs that were stopped left behind.
    // The locks last until the process ends.
    DirectoryLocks locks;
    if (lockArchiveDirectories(locks, inImage ? run.disk.place.image.data() : nullptr,
                               archive.name.data(), LockMode::Exclusive)) {
        for (std::size_t i = 0; i < locks.count; ++i) removeStaleTemporaries(locks.held[i]);
    }
    std::optional<OpenResult> openedOrNot =
        inImage ? openInImage(run) : openArchive(archive, run.buffers.input);
    if (!openedOrNot.has_value()) return finish(StatusFailed);
    const OpenResult& opened = *openedOrNot;
    // An archive whose first volume is valid is named before anything else is said about it.
    if (opened.firstVolumeValid) {
        consolePrint("%s", searchingMessage(archive.internalName, run.message));
    }
    switch (opened.outcome) {
    case OpenOutcome::New:
        if (line.requestedName[0] != '\0') {
            archive.internalName.fill(' ');
            std::memcpy(archive.internalName.data(), line.requestedName,
                        std::strlen(line.requestedName));
        }
        consolePrint("\nCreating Vorlak archive: %8.8s\n\n",
                     reinterpret_cast<const char*>(archive.internalName.data()));
        // Readers would take an archive of the followers' name for the rest of the series
        // before it.
        if (inImage && isFollowerName(archive.internalName)) {
            consolePrint("\nError: an archive in a disk image can't be named ********\n");
            return finish(StatusFailed);
        }
        if (inImage && imageHoldsAnotherArchive(run.disk, archive.internalName)) {
            consolePrint("\nError: %s already holds another archive named %8.8s\n",
                         run.disk.place.image.data(),
                         reinterpret_cast<const char*>(archive.internalName.data()));
            return finish(StatusFailed);
        }
        break;
    case OpenOutcome::Loaded: break;
    case OpenOutcome::Failed:
        consolePrint("%s", loadErrorMessage(opened.error, opened.volume.data(), run.message));
        return finish(static_cast<int>(opened.error));
    }

    const std::uint32_t loadedEnd = archive.image.appendPosition;
    PatternListings listings;
    IntakeContext intake{archive.image, line.intake, run.engine, run.buffers, listings};
    const PathInfo image = inImage ? inspectPath(run.disk.place.image.data()) : PathInfo{};
    if (image.examined) intake.archiveImage = &image.identity;
    for (const char* pattern : line.filePatterns) {
        if (addPattern(intake, pattern) == IntakeStatus::ImageFull) {
            consolePrint("\nWarning: 10 volumes size limit exceeded\n");
            break;
        }
    }

    if (archive.image.appendPosition > loadedEnd) {
        if (inImage) return finish(writeInImage(run));
        const WriteResult written = writeArchive(archive);
        if (written.outcome == WriteOutcome::Written) return finish(StatusWritten);
        consolePrint("%s", writeFailureMessage(written, run.message));
        return finish(StatusFailed);
    }
    consolePrint("\nError: nothing to do!\n");
    return finish(StatusNothingToDo);
}

} // namespace vorlak

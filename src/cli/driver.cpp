#include "cli/driver.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include "archive/archive_loader.h"
#include "archive/archive_locks.h"
#include "archive/archive_messages.h"
#include "archive/archive_name.h"
#include "archive/volume_writer.h"
#include "boot/boot_files.h"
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
#include "platform/path_limits.h"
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
    BootFiles boot;          // -boot: the files placed beside the archive
    DiskBytes booted;        // ... and the image with them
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

// The length of an internal name without the spaces that pad it, for "%.*s".
int trimmedLength(const InternalName& name) {
    std::size_t length = name.size();
    while (length > 0 && name[length - 1] == ' ') --length;
    return static_cast<int>(length);
}

// A name that places the archive in an image must name one image and one archive; -name may
// only repeat the name after the '/', which is the archive's name on the disk. False after
// the line that says why not.
bool imagePlaceUsable(const RunState& run, const CommandLine& line) {
    const ImagePlace& place = run.disk.place;
    switch (place.problem) {
    case PlaceProblem::None: break;
    case PlaceProblem::Wildcard:
        consolePrint("\nError: %s names no archive: a name in a disk image can't hold * or ?\n",
                     line.archiveName);
        return false;
    case PlaceProblem::SeveralImages:
        consolePrint("\nError: no disk image %s; these differ from it only in case: %s\n",
                     line.archiveName, place.candidates.data());
        return false;
    }
    if (line.requestedName[0] == '\0') return true;
    const InternalName typed = internalNameOf(run.archive.name.data(), run.archive.nameLength);
    InternalName requested{};
    requested.fill(' ');
    std::memcpy(requested.data(), line.requestedName, std::strlen(line.requestedName));
    if (sameNameButCase(requested, typed)) return true;
    consolePrint("\nError: -name %s differs from %.*s, the archive's name in %s\n",
                 line.requestedName, trimmedLength(typed),
                 reinterpret_cast<const char*>(typed.data()), place.image.data());
    return false;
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
    case ImageOpenOutcome::SeveralNames:
        imageArchiveNames(run.disk.old.catalogue, opened.inOtherCase, run.message);
        consolePrint("\nError: no archive %.*s in %s; these differ from it only in case: %s\n",
                     trimmedLength(run.archive.internalName),
                     reinterpret_cast<const char*>(run.archive.internalName.data()),
                     run.disk.place.image.data(), run.message.data());
        break;
    }
    return std::nullopt;
}

// Reports a failed write of the image; the status of the run.
int reportImageWrite(RunState& run, const ImageWriteResult& written) {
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

int writeInImage(RunState& run) {
    return reportImageWrite(run, writeArchiveToImage(run.disk, run.archive));
}

// -boot: the archive as this run leaves it (rewritten when added is true), and beside it the
// boot program and the unpacker, written to the image in one replacement.
int writeWithBoot(RunState& run, bool added) {
    const char* path = run.disk.place.image.data();
    const ImageWriteResult laid =
        added ? layoutArchiveInImage(run.disk, run.archive) : keepArchiveInImage(run.disk);
    if (laid.outcome != ImageWriteOutcome::Written) return reportImageWrite(run, laid);
    if (!makeBootFiles(run.boot)) {
        consolePrint("\nError: the boot program or the unpacker is too large for a disk\n");
        return StatusFailed;
    }
    const BootPlacement placed =
        placeBootFiles(run.disk.fresh, run.disk.place.format, run.boot, run.booted);
    switch (placed.outcome) {
    case BootPlaceOutcome::Placed: break;
    case BootPlaceOutcome::NoRoom:
        consolePrint("\nError: the boot files do not fit on %s (sectors: %u needed, %u free; "
                     "catalogue entries: %zu needed, %zu free)\n",
                     path, placed.room.sectorsNeeded, placed.room.sectorsFree,
                     placed.room.entriesNeeded, placed.room.entriesFree);
        return StatusFailed;
    case BootPlaceOutcome::BadImage:
        consolePrint("\nError: the boot files can't be placed on %s\n", path);
        return StatusFailed;
    }
    const char* kept = placed.bootKept ? " (the disk's own boot.$B is kept)" : "";
    if (!added && !placed.changed) {
        consolePrint("\nBoot files on %s are up to date%s\n", path, kept);
        return StatusWritten;
    }
    const ImageWriteResult committed = commitImage(run.disk, run.booted);
    if (committed.outcome != ImageWriteOutcome::Written) return reportImageWrite(run, committed);
    consolePrint("\nBoot files written to %s: %sunvorlak.$B unvorlak.$C%s\n", path,
                 placed.bootKept ? "" : "boot.$B ", kept);
    return StatusWritten;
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
    // -boot alone puts the boot files beside the archive the image holds, and adds nothing.
    if (line.filePatterns.empty() && !line.boot) line.filePatterns.push_back(DefaultPattern);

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
    if (line.boot && !inImage) {
        consolePrint("\nError: -boot needs an archive inside a .trd or .scl image\n");
        return finish(StatusFailed);
    }
    if (inImage && !imagePlaceUsable(run, line)) return finish(StatusFailed);
    // An image found in another case names the archive's volumes in messages.
    if (inImage && std::strncmp(line.archiveName, run.disk.place.image.data(),
                                run.disk.place.typedLength) != 0) {
        std::array<char, MaxPathLength * 2 + 1> name{};
        std::snprintf(name.data(), name.size(), "%s%s", run.disk.place.image.data(),
                      line.archiveName + run.disk.place.typedLength);
        if (!setArchiveName(archive, name.data())) {
            consolePrint("\nError: archive name too long\n");
            return finish(StatusFailed);
        }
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

    const bool added = archive.image.appendPosition > loadedEnd;
    if (line.boot) {
        if (added || opened.outcome == OpenOutcome::Loaded)
            return finish(writeWithBoot(run, added));
        int nameLength = static_cast<int>(archive.internalName.size());
        while (nameLength > 0 && archive.internalName[nameLength - 1] == ' ') --nameLength;
        consolePrint("\nError: nothing to do! %s holds no archive %.*s to unpack\n",
                     run.disk.place.image.data(), nameLength,
                     reinterpret_cast<const char*>(archive.internalName.data()));
        return finish(StatusNothingToDo);
    }
    if (added) {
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

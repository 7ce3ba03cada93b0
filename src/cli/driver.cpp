#include "cli/driver.h"

#include <cstddef>
#include <cstring>

#include "archive/archive_loader.h"
#include "archive/archive_messages.h"
#include "archive/volume_writer.h"
#include "cli/banner.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "implode/imploder.h"
#include "intake/intake.h"
#include "platform/console.h"
#include "platform/lock.h"
#include "platform/process.h"

namespace vorlak {

namespace {

constexpr int StatusWritten = 0;
constexpr int StatusNothingToDo = 10;
constexpr int StatusFailed = -1;

// Everything a run owns, once, with a fixed size: it lives in static storage.
struct RunState {
    ArchiveState archive;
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

} // namespace

int runVorlak(int argc, const char* const* argv) {
    ignoreWriteSignals();
    printBanner();
    CommandLine line;
    if (argc < 2 || !scanArguments(argc, argv, line) || line.archiveName == nullptr) {
        printUsage();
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

    // Another run on the same archive finishes its update before this one reads the archive, so
    // that this run adds to what that one wrote. Holding the lock alone, the run may clear away
    // what runs that were stopped left behind.
    // The lock lasts until the process ends.
    DirectoryLock lock;
    if (lockDirectoryOf(lock, archive.name.data(), LockMode::Exclusive)) {
        removeStaleTemporaries(lock);
    }
    const OpenResult opened = openArchive(archive, run.buffers.input);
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
        break;
    case OpenOutcome::Loaded: break;
    case OpenOutcome::Failed:
        consolePrint("%s", loadErrorMessage(opened.error, opened.volume.data(), run.message));
        return finish(static_cast<int>(opened.error));
    }

    const std::uint32_t loadedEnd = archive.image.appendPosition;
    IntakeContext intake{archive.image, line.intake, run.engine, run.buffers};
    for (const char* pattern : line.filePatterns) {
        if (addPattern(intake, pattern) == IntakeStatus::ImageFull) {
            consolePrint("\nWarning: 10 volumes size limit exceeded\n");
            break;
        }
    }

    if (archive.image.appendPosition > loadedEnd) {
        const WriteResult written = writeArchive(archive);
        if (written.outcome == WriteOutcome::Written) return finish(StatusWritten);
        consolePrint("%s", writeFailureMessage(written, run.message));
        return finish(StatusFailed);
    }
    consolePrint("\nError: nothing to do!\n");
    return finish(StatusNothingToDo);
}

} // namespace vorlak

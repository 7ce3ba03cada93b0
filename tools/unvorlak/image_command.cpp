#include <algorithm>
#include <array>
#include <cstring>

#include "archive/archive_entries.h"
#include "commands.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/new_file.h"
#include "platform/path.h"
#include "platform/path_limits.h"
#include "platform/reason.h"

namespace vorlak {

namespace {

// The directory part of path ("." when it has none) and its last component.
struct SplitPath {
    std::array<char, MaxPathLength + 1> directory{};
    // Points into the path given to splitPath, which must outlive this struct.
    const char* name = nullptr;
};

// False for a path without a usable last component: "out/" leaves an empty name, and "." and ".."
// name directories.
bool splitPath(const char* path, SplitPath& split) {
    if (!directoryOf(path, split.directory)) return false;
    split.name = path + directoryPrefixLength(path);
    return split.name[0] != '\0' && std::strcmp(split.name, ".") != 0 &&
           std::strcmp(split.name, "..") != 0;
}

// Warns of every entry whose TR-DOS name and type an earlier one has already: TR-DOS finds a
// file by those nine bytes, so only the first of them can be reached on the disk.
void warnOfSameNames(UnvorlakRun& run) {
    std::array<EntryRef, DiskMaxFiles> seen{};
    std::size_t count = 0;
    EntryWalk walk;
    EntryRef entry;
    // The array has room for every entry, because checkDiskFit has already limited the selection
    // to DiskMaxFiles.
    while (nextSelected(run, walk, entry) && count < seen.size()) {
        for (std::size_t i = 0; i < count; ++i) {
            const EntryFields& earlier = seen[i].fields;
            if (earlier.name == entry.fields.name && earlier.type == entry.fields.type) {
                errorPrint("Warning: %s has the same TR-DOS name as %s; TR-DOS reaches only %s\n",
                           run.names.names[entry.index].data(),
                           run.names.names[seen[i].index].data(),
                           run.names.names[seen[i].index].data());
                // Stops at the earliest match, the one TR-DOS reaches. Of three entries alike, the
                // second and the third are both reported against the first.
                break;
            }
        }
        seen[count++] = entry;
    }
}

// Something stands under the output's name. The look goes through the directory as the write
// does: alone there, a run first clears away what a killed run left, so that the empty
// placeholder of a killed run's image is not taken for an image. A directory that cannot be
// opened or a name that cannot be split is left for the write to report.
bool outputNameTaken(const char* path) {
    SplitPath split;
    if (!splitPath(path, split)) return false;
    Directory directory;
    if (!openDirectory(directory, split.directory.data(), false)) return false;
    const bool taken = existsInDirectory(directory, split.name);
    closeDirectory(directory);
    return taken;
}

} // namespace

int writeDiskImage(UnvorlakRun& run, const UnvorlakOptions& options) {
    const ImageFormat format =
        options.command == Command::Trd ? ImageFormat::Trd : ImageFormat::Scl;
    const char* path = options.imagePath;
    const bool toStandardOutput = std::strcmp(path, "-") == 0;
    if (toStandardOutput && standardOutputIsTerminal()) {
        errorPrint("\nError: standard output is a terminal; no disk image written there\n");
        return UnvorlakStatus::WriteFailed;
    }
    // Refused before anything is said about the entries; writing checks again.
    if (!toStandardOutput && !options.overwrite && outputNameTaken(path)) {
        errorPrint("\nError: %s exists (-o overwrites)\n", path);
        return UnvorlakStatus::WriteFailed;
    }

    std::uint64_t sectors = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) sectors += entry.fields.sectors;
    switch (checkDiskFit(run.selectedCount, sectors)) {
    case DiskFit::Fits: break;
    case DiskFit::TooManyFiles:
        errorPrint("\nError: %zu files do not fit on one disk (%zu at most)\n", run.selectedCount,
                   DiskMaxFiles);
        return UnvorlakStatus::DiskFull;
    case DiskFit::TooManySectors:
        errorPrint("\nError: %llu sectors do not fit on one disk (%u at most)\n",
                   static_cast<unsigned long long>(sectors), DiskDataSectors);
        return UnvorlakStatus::DiskFull;
    }

    SplitPath split;
    if (!toStandardOutput && !splitPath(path, split)) {
        errorPrint("\nError: %s is no file name\n", path);
        return UnvorlakStatus::WriteFailed;
    }
    DiskImage& image = run.disk;
    beginDiskImage(image, format, run.selectedCount, run.archive.internalName);
    walk = {};
    while (nextSelected(run, walk, entry)) {
        DecodedEntry decoded;
        if (!decodeOrReport(run, entry, "no image written", decoded)) {
            return UnvorlakStatus::Damaged;
        }
        const std::span<std::uint8_t> area = addDiskFile(image, entry.fields);
        std::copy_n(fileData(run), decoded.size, area.begin());
    }
    const std::span<const std::uint8_t> bytes = finishDiskImage(image);
    warnOfSameNames(run);

    if (toStandardOutput) {
        // The reason is reported with every other failed write to standard output.
        if (!writeStandardOutput(bytes.data(), bytes.size())) return UnvorlakStatus::WriteFailed;
    } else {
        Directory directory;
        if (const SystemOutcome opened = openDirectory(directory, split.directory.data(), false);
            !opened) {
            errorPrint("\nError: can't open directory %s%s\n", split.directory.data(),
                       reasonSuffix(opened.error).data());
            return UnvorlakStatus::WriteFailed;
        }
        const NewFileResult written =
            writeNewFile(directory, split.name, bytes, options.overwrite,
                         {run.files.identities.data(), run.files.identityCount});
        closeDirectory(directory);
        switch (written.outcome) {
        case NewFileOutcome::Written: break;
        case NewFileOutcome::Exists:
            errorPrint("\nError: %s exists (-o overwrites)\n", path);
            return UnvorlakStatus::WriteFailed;
        case NewFileOutcome::Protected:
            errorPrint("\nError: %s is a file of the archive being read; not replaced\n", path);
            return UnvorlakStatus::WriteFailed;
        case NewFileOutcome::Failed:
            errorPrint("\nError: can't write %s%s\n", path, reasonSuffix(written.error).data());
            return UnvorlakStatus::WriteFailed;
        }
    }
    if (!options.quiet) {
        // Beside an image on standard output, the line goes where the diagnostics go.
        const PrintFunction print = toStandardOutput ? errorPrint : consolePrint;
        print(" writing: %s: %zu files, %llu sectors, %llu free\n",
              toStandardOutput ? "standard output" : path, run.selectedCount,
              static_cast<unsigned long long>(sectors),
              static_cast<unsigned long long>(DiskDataSectors - sectors));
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

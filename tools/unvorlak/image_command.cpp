#include <algorithm>
#include <array>
#include <cstring>

#include "archive_entries.h"
#include "commands.h"
#include "output_file.h"
#include "platform/console.h"
#include "platform/path.h"
#include "platform/path_limits.h"

namespace vorlak {

namespace {

// The directory part of path ("." when it has none) and its last component.
struct SplitPath {
    std::array<char, MaxPathLength + 1> directory{};
    const char* name = nullptr;
};

bool splitPath(const char* path, SplitPath& split) {
    if (!directoryOf(path, split.directory)) return false;
    split.name = path + directoryPrefixLength(path);
    return split.name[0] != '\0' && std::strcmp(split.name, ".") != 0 &&
           std::strcmp(split.name, "..") != 0;
}

} // namespace

int writeDiskImage(UnvorlakRun& run, const UnvorlakOptions& options) {
    const ImageKind kind = options.command == Command::Trd ? ImageKind::Trd : ImageKind::Scl;
    const char* path = options.imagePath;

    std::uint64_t sectors = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) sectors += entry.fields.sectors;
    switch (checkDiskFit(run.selectedCount, sectors)) {
    case DiskFit::Fits: break;
    case DiskFit::TooManyFiles:
        consolePrint("\nError: %zu files do not fit on one disk (%zu at most)\n", run.selectedCount,
                     DiskMaxFiles);
        return UnvorlakStatus::DiskFull;
    case DiskFit::TooManySectors:
        consolePrint("\nError: %llu sectors do not fit on one disk (%u at most)\n",
                     static_cast<unsigned long long>(sectors), DiskDataSectors);
        return UnvorlakStatus::DiskFull;
    }

    SplitPath split;
    if (!splitPath(path, split)) {
        consolePrint("\nError: %s is no file name\n", path);
        return UnvorlakStatus::WriteFailed;
    }
    DiskImage& image = run.disk;
    beginDiskImage(image, kind, run.selectedCount, run.archive.internalName);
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

    Directory directory;
    if (!openDirectory(directory, split.directory.data(), false)) {
        consolePrint("\nError: can't open directory %s\n", split.directory.data());
        return UnvorlakStatus::WriteFailed;
    }
    const NewFileOutcome outcome = writeNewFile(directory, split.name, bytes, options.overwrite);
    closeDirectory(directory);
    switch (outcome) {
    case NewFileOutcome::Written: break;
    case NewFileOutcome::Exists:
        consolePrint("\nError: %s exists (-o overwrites)\n", path);
        return UnvorlakStatus::WriteFailed;
    case NewFileOutcome::Failed:
        consolePrint("\nError: can't write %s\n", path);
        return UnvorlakStatus::WriteFailed;
    }
    if (!options.quiet) {
        consolePrint(" writing: %s: %zu files, %llu sectors, %llu free\n", path, run.selectedCount,
                     static_cast<unsigned long long>(sectors),
                     static_cast<unsigned long long>(DiskDataSectors - sectors));
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

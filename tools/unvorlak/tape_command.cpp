#include "tape_command.h"

#include <algorithm>
#include <memory>
#include <string>

#include "disk_command.h"
#include "image/image_builder.h"
#include "image/image_reader.h"
#include "intake/tape_text.h"
#include "pc_name.h"
#include "platform/console.h"
#include "platform/reason.h"
#include "store/tape_file.h"

namespace vorlak {

namespace {

// The tape's files laid on an .scl in memory, in tape order: the plain disk's commands then
// serve the tape unchanged. False after an error when they would not fit on one disk.
bool layTapeOnDisk(UnvorlakRun& run, LoadedTape& tape, const char* path) {
    const TapeCatalogue& catalogue = tape.catalogue;
    std::uint64_t sectors = 0;
    for (const TapeFile& file : catalogue.files) sectors += file.sectors;
    if (checkDiskFit(catalogue.files.size(), sectors) != DiskFit::Fits) {
        errorPrint("\nError: %s holds %zu files of %llu sectors; at most %zu files of %u "
                   "sectors are read from one tape\n",
                   path, catalogue.files.size(), static_cast<unsigned long long>(sectors),
                   DiskMaxFiles, DiskDataSectors);
        return false;
    }
    DiskImage& image = run.disk;
    beginDiskImage(image, ImageFormat::Scl, catalogue.files.size(), {});
    for (const TapeFile& file : catalogue.files) {
        const std::span<std::uint8_t> area = addDiskFile(image, file);
        const std::span<const std::uint8_t> data =
            tapeFileSectors(tape.content(), file, tape.sectors);
        std::copy_n(data.begin(), std::min(data.size(), area.size()), area.begin());
    }
    const std::span<const std::uint8_t> bytes = finishDiskImage(image);
    DiskBytes& disk = run.imageBuffer.disk;
    disk.size = bytes.size();
    std::copy(bytes.begin(), bytes.end(), disk.bytes.begin());
    // What was just built reads back: a fault here is ours, and named as such.
    if (readImage(disk.content(), ImageFormat::Scl, run.imageBuffer.catalogue).status !=
        ImageStatus::Valid) {
        errorPrint("\nError: the files of %s could not be laid out\n", path);
        return false;
    }
    return true;
}

} // namespace

int runTape(UnvorlakRun& run, const UnvorlakOptions& options, const char* path, TapeFormat format) {
    switch (options.command) {
    case Command::Test:
    case Command::Trd:
    case Command::Scl:
        errorPrint("\nError: no archive in %s\n", path);
        return UnvorlakStatus::NoArchive;
    default: break;
    }
    const auto tape = std::make_unique<LoadedTape>();
    const TapeLoad load = loadTapeFile(path, format, *tape);
    switch (load.read) {
    case WholeRead::Read:
    case WholeRead::TooLong: break;
    case WholeRead::CantOpen:
    case WholeRead::CantSize:
    case WholeRead::CantRead:
        errorPrint("\nError: can't read tape %s%s\n", path, reasonSuffix(load.error).data());
        return static_cast<int>(ErrorCode::CantOpenArchive);
    }
    if (load.check.status != TapeStatus::Valid) {
        errorPrint("\nError: damaged tape %s: %s\n", path, describeTapeCheck(load.check).c_str());
        return static_cast<int>(ErrorCode::CantOpenArchive);
    }
    for (const TapeNote& note : tape->catalogue.notes) {
        // Names in notes are bytes as on the tape: shown, not sent to the terminal.
        std::string text = describeTapeNote(tape->catalogue, note);
        for (char& c : text) c = shownByte(static_cast<std::uint8_t>(c));
        errorPrint("Warning: tape %s: %s\n", path, text.c_str());
    }
    if (!layTapeOnDisk(run, *tape, path)) return UnvorlakStatus::Unusable;
    return runPlainDisk(run, options, path, PlainSource::Tape);
}

} // namespace vorlak

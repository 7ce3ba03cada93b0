/*
 * Lists, extracts, pipes or shows the TR-DOS files of a disk image or tape that holds no archive.
 * runPlainDisk turns away the commands that need an archive, records the identities of the image's
 * files and has selectFiles name and mark the entries; one function per command then walks the
 * catalogue. They share the run: run.selected[i] and run.names.names[i] belong to catalogue entry
 * i, so selection must come before any of them. The status returned is the higher of the
 * selection's and the command's.
 */
#include "disk_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive/entry_fields.h"
#include "commands.h"
#include "pc_name.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/reason.h"
#include "recover/source_files.h"
#include "show/trdos_file.h"
#include "show_command.h"
#include "wildcard.h"

namespace vorlak {

namespace {

// Every column is a string, so that headings, rules, blank cells and numbers share one layout;
// numbers are turned into text before they are printed.
constexpr const char* ListFormat = "%5s %6s %3s %6s %-7s %s\n";

// Copies only the HobetaFields part, which the naming and size functions called here work from;
// nothing else in EntryFields is set from the image entry.
EntryFields fieldsOf(const ImageEntry& entry) {
    EntryFields fields;
    static_cast<HobetaFields&>(fields) = entry;
    return fields;
}

// The file's own bytes, as an archive entry of it would hold them: a BASIC file its program,
// variables and autostart bytes, any other file its length.
std::span<const std::uint8_t> rawData(std::span<const std::uint8_t> image,
                                      const ImageEntry& entry) {
    const std::span<const std::uint8_t> sectors = imageEntryData(image, entry);
    const std::uint32_t size = unpackedSizes(fieldsOf(entry)).sizes[0];
    // A file of 372 bytes in 2 sectors gives the first 372 of 512 bytes. The size comes from the
    // entry's fields and may exceed the sectors present; first() must not be asked for more than
    // there is, hence the minimum.
    return sectors.first(std::min<std::size_t>(size, sectors.size()));
}

bool matchesAny(std::span<const char* const> names, std::vector<bool>& used, const char* name,
                bool ignoreCase) {
    bool matched = false;
    // The loop goes on after a match so that every pattern that fits is marked as used. Stopping
    // at the first would bring a false warning for the second of two patterns that choose the same
    // file.
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (matchesPattern(names[p], name, ignoreCase)) {
            matched = true;
            used[p] = true;
        }
    }
    return matched;
}

// Names every file as extraction names it and marks those NAMES and -x NAMES choose. Deleted
// files are chosen only for a listing: their sectors may already hold other data. A name that
// matches nothing is named in a warning and, like an empty choice, makes the status 11.
int selectFiles(UnvorlakRun& run, bool withDeleted) {
    const NameChoice& choice = run.choice;
    const ImageCatalogue& catalogue = run.imageBuffer.catalogue;
    clearNames(run.names);
    run.selectedCount = 0;
    std::vector<bool> nameUsed(choice.names.size(), false);
    std::vector<bool> exclusionUsed(choice.excluded.size(), false);
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        // Files that are not chosen are named too, which keeps the names at the same index as the
        // catalogue entries and makes a file's name independent of the choice.
        const PcName& name = addName(run.names, hobetaFileName(fieldsOf(entry)));
        // A deleted file fails the first condition unless listing, so its name is not compared
        // with NAMES: a pattern that fits only deleted files is then reported as unmatched.
        bool chosen = (withDeleted || !entry.deleted) &&
                      (choice.names.empty() ||
                       matchesAny(choice.names, nameUsed, name.data(), choice.ignoreCase));
        // Tested for every file, chosen or not, so an exclusion counts as used even when the file
        // it fits was already left out.
        if (matchesAny(choice.excluded, exclusionUsed, name.data(), choice.ignoreCase))
            chosen = false;
        run.selected[i] = chosen;
        if (chosen) ++run.selectedCount;
    }
    bool unmatched = false;
    for (std::size_t p = 0; p < choice.names.size(); ++p) {
        if (nameUsed[p]) continue;
        errorPrint("Warning: no file matches %s\n", choice.names[p]);
        unmatched = true;
    }
    for (std::size_t p = 0; p < choice.excluded.size(); ++p) {
        if (exclusionUsed[p]) continue;
        errorPrint("Warning: no file matches -x %s\n", choice.excluded[p]);
        unmatched = true;
    }
    // An empty disk is listed as one; there is nothing to choose from.
    const bool nothingLeft = run.selectedCount == 0 && (catalogue.count > 0 || !withDeleted);
    // A warning about an unmatched name already explains an empty choice, so this one is printed
    // only when there was none.
    if (nothingLeft && !unmatched) errorPrint("Warning: no file selected\n");
    return unmatched || nothingLeft ? UnvorlakStatus::NothingMatches : UnvorlakStatus::Done;
}

// The sectors the files take and the free ones: on a .trd up to the sector after the last file
// (deleted files keep theirs), on an .scl as a fresh 80-track disk would have them.
struct DiskSpace {
    std::uint32_t used = 0;
    std::uint32_t free = 0;
};

DiskSpace diskSpace(const ImageCatalogue& catalogue) {
    DiskSpace space;
    if (catalogue.format == ImageFormat::Scl) {
        for (std::size_t i = 0; i < catalogue.count; ++i)
            space.used += catalogue.entries[i].sectors;
        // The values are unsigned: without the comparison, files taking more than a whole disk
        // would wrap round to a huge free count.
        space.free = DiskDataSectors > space.used ? DiskDataSectors - space.used : 0;
        return space;
    }
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        const ImageEntry& entry = catalogue.entries[i];
        // Counts data sectors from the start of track 1, as track 0 is not part of the data area:
        // 27 sectors from track 1, sector 0 end at 27. Taking the highest end instead of a sum
        // includes any gaps between files.
        const std::uint32_t end = std::uint32_t{entry.firstTrack} * DiskSectorsPerTrack +
                                  entry.firstSector + entry.sectors - DiskSectorsPerTrack;
        space.used = std::max(space.used, end);
    }
    space.free = catalogue.dataSectors > space.used ? catalogue.dataSectors - space.used : 0;
    return space;
}

int listFiles(UnvorlakRun& run, const UnvorlakOptions& options, const char* path,
              PlainSource source) {
    const ImageCatalogue& catalogue = run.imageBuffer.catalogue;
    const bool trd = catalogue.format == ImageFormat::Trd;
    const bool tape = source == PlainSource::Tape;
    if (!options.quiet) {
        if (tape) {
            consolePrint("Tape: %s: the TR-DOS files it holds", path);
        } else {
            consolePrint("Disk: %s, no archive on it: its own TR-DOS files", path);
        }
        if (trd) {
            const std::uint8_t* label =
                run.imageBuffer.disk.bytes.data() + TrdSystemField::Offset + TrdSystemField::Label;
            // The label has a fixed width and no terminator of its own; the extra zeroed byte ends
            // the string. Each byte goes through shownByte before it reaches the console.
            char shown[HobetaNameSize + 1]{};
            for (std::size_t i = 0; i < HobetaNameSize; ++i) shown[i] = shownByte(label[i]);
            consolePrint(", label \"%s\"", shown);
        }
        consolePrint("\n");
        consolePrint(ListFormat, "Start", "Length", "Sec", trd ? "Trk/Sc" : "", "", "File");
        consolePrint(ListFormat, "-----", "------", "---", trd ? "------" : "", "-------",
                     "------------------");
    }
    std::size_t deleted = 0;
    std::uint32_t sectors = 0;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (!run.selected[i]) continue;
        const ImageEntry& entry = catalogue.entries[i];
        char start[8], length[8], count[8], place[16];
        std::snprintf(start, sizeof start, "%u", unsigned{entry.start});
        std::snprintf(length, sizeof length, "%u", unsigned{entry.length});
        std::snprintf(count, sizeof count, "%u", unsigned{entry.sectors});
        place[0] = '\0';
        if (trd) {
            std::snprintf(place, sizeof place, "%u/%u", unsigned{entry.firstTrack},
                          unsigned{entry.firstSector});
        }
        consolePrint(ListFormat, start, length, count, place, entry.deleted ? "deleted" : "",
                     run.names.names[i].data());
        if (entry.deleted) ++deleted;
        sectors += entry.sectors;
    }
    if (!options.quiet) {
        // Space is worked out from the whole catalogue, while the file and sector totals cover
        // only the selected entries, deleted ones included.
        const DiskSpace space = diskSpace(catalogue);
        consolePrint(ListFormat, "", "", "---", "", "", "------------------");
        consolePrint("%zu file%s", run.selectedCount, run.selectedCount == 1 ? "" : "s");
        if (deleted > 0) consolePrint(" (%zu deleted)", deleted);
        if (tape) {
            consolePrint(", %u sectors on a disk\n", sectors);
        } else {
            consolePrint(", %u sectors; the disk has %u sectors free%s\n", sectors, space.free,
                         trd ? "" : " (as an 80-track disk)");
        }
    }
    return UnvorlakStatus::Done;
}

int extractFiles(UnvorlakRun& run, const UnvorlakOptions& options) {
    Directory directory;
    const char* target = options.directory != nullptr ? options.directory : ".";
    if (const SystemOutcome opened = openDirectory(directory, target, options.directory != nullptr);
        !opened) {
        errorPrint("\nError: can't open directory %s%s\n", target,
                   reasonSuffix(opened.error).data());
        return UnvorlakStatus::WriteFailed;
    }
    const std::span<const std::uint8_t> image = run.imageBuffer.disk.content();
    const ImageCatalogue& catalogue = run.imageBuffer.catalogue;
    // A view of the identities that findImageFiles stored in the run; writeNewFile gets it so that
    // the image being read is not overwritten by a file taken from it.
    const std::span<const FileIdentity> keep(run.files.identities.data(), run.files.identityCount);
    int status = UnvorlakStatus::Done;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (!run.selected[i]) continue;
        const ImageEntry& entry = catalogue.entries[i];
        const PcName& hobetaName = run.names.names[i];
        const PcName name = options.raw ? rawFileName(hobetaName) : hobetaName;
        std::span<const std::uint8_t> bytes;
        if (options.raw) {
            bytes = rawData(image, entry);
        } else {
            // The Hobeta file vorlak takes from the image: the rebuilt header, then the sectors.
            const HobetaHeader header = imageEntryHobetaHeader(entry);
            const std::span<const std::uint8_t> data = imageEntryData(image, entry);
            // run.file is reused for each file and bytes only points into it, so the file must be
            // written before the next turn. The buffer has to hold the header and all the entry's
            // sectors. Raw data need no copy and are written straight from the image.
            std::copy(header.begin(), header.end(), run.file.begin());
            std::copy(data.begin(), data.end(), run.file.begin() + HobetaHeaderSize);
            bytes = {run.file.data(), HobetaHeaderSize + data.size()};
        }
        const NewFileResult written =
            writeNewFile(directory, name.data(), bytes, options.overwrite, keep);
        // One file that can't be written doesn't stop the rest; the highest status is kept.
        status = std::max(status, reportExtraction(written, name.data(),
                                                   "the disk image being read", options.quiet));
    }
    closeDirectory(directory);
    return status;
}

int pipeFiles(UnvorlakRun& run) {
    const std::span<const std::uint8_t> image = run.imageBuffer.disk.content();
    const ImageCatalogue& catalogue = run.imageBuffer.catalogue;
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (!run.selected[i]) continue;
        const std::span<const std::uint8_t> data = rawData(image, catalogue.entries[i]);
        // The files follow each other with no name or separator between them, and the first failed
        // write ends the run.
        if (!writeStandardOutput(data.data(), data.size())) return UnvorlakStatus::WriteFailed;
    }
    return UnvorlakStatus::Done;
}

int showDiskFiles(UnvorlakRun& run, const UnvorlakOptions& options) {
    const std::span<const std::uint8_t> image = run.imageBuffer.disk.content();
    const ImageCatalogue& catalogue = run.imageBuffer.catalogue;
    ShowTarget target = makeShowTarget(run, options);
    for (std::size_t i = 0; i < catalogue.count; ++i) {
        if (!run.selected[i]) continue;
        const ImageEntry& entry = catalogue.entries[i];
        // Gets the entry's sectors whole, not cut to the file's length as rawData does. The status
        // of the command comes from finishShow, after the last file.
        showFile(target, {entry, imageEntryData(image, entry)}, run.names.names[i].data());
    }
    return finishShow(target);
}

} // namespace

int runPlainDisk(UnvorlakRun& run, const UnvorlakOptions& options, const char* path,
                 PlainSource source) {
    switch (options.command) {
    case Command::Test:
    case Command::Trd:
    case Command::Scl:
        errorPrint("\nError: no archive in %s\n", path);
        return UnvorlakStatus::NoArchive;
    default: break;
    }
    const char* const images[] = {path};
    // Has to run before extraction, which reads the identities from run.files.
    findImageFiles(path, {}, images, run.files);
    const int selection = selectFiles(run, options.command == Command::List);
    // With nothing chosen the command is skipped, so no target directory is opened. Listing an
    // empty disk without NAMES gives Done with a count of 0 and goes on to print its heading and
    // totals.
    if (run.selectedCount == 0 && selection != UnvorlakStatus::Done) return selection;
    int status = UnvorlakStatus::Done;
    switch (options.command) {
    case Command::List: status = listFiles(run, options, path, source); break;
    case Command::Extract: status = extractFiles(run, options); break;
    case Command::Pipe: status = pipeFiles(run); break;
    case Command::Show: status = showDiskFiles(run, options); break;
    default: break;
    }
    // Files that did match are still processed when another name matched nothing: a clean
    // extraction, 0, with one unmatched name, 11, returns 11.
    return std::max(status, selection);
}

} // namespace vorlak

/*
 * Shows chosen files as PNG pictures written to a directory or as BASIC listings on standard
 * output. showEntries decodes one selected entry at a time into the run's file buffer and hands it
 * to showFile, which picks the treatment from the file's kind. A ShowTarget carries what lasts
 * between files: the directory, opened when the first picture is ready, the count shown and the
 * highest status so far. finishShow comes last, because it closes the directory and turns count
 * and status into the result.
 */
#include "show_command.h"

#include <algorithm>
#include <cstring>

#include "commands.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/reason.h"
#include "show/basic_listing.h"

namespace vorlak {

namespace {

void printText(void*, const char* text, std::size_t size) {
    consolePrint("%.*s", static_cast<int>(size), text);
}

// "SCREEN.png" for "SCREEN.$C" (and "SCREEN~2.png" for "SCREEN~2.$C").
PcName pictureName(const char* pcName) {
    PcName name{};
    const char* dot = std::strrchr(pcName, '.');
    // Only the last dot counts: "SCREEN~2.$C" keeps 8 characters and "A.B.$C" keeps "A.B"; without
    // a dot the whole name stays.
    std::size_t length =
        dot != nullptr ? static_cast<std::size_t>(dot - pcName) : std::strlen(pcName);
    constexpr char Extension[] = ".png";
    // sizeof Extension is 5, since it includes the terminating null, so a long name is cut to
    // leave room for both.
    if (length + sizeof Extension > name.size()) length = name.size() - sizeof Extension;
    std::memcpy(name.data(), pcName, length);
    std::memcpy(name.data() + length, Extension, sizeof Extension);
    return name;
}

// Both results are remembered: the directory is opened once, and a failure is reported once, after
// which later pictures are given up silently while status keeps the 13.
bool openTarget(ShowTarget& target) {
    if (target.directoryOpen) return true;
    if (target.directoryFailed) return false;
    const char* given = target.options->directory;
    const char* path = given != nullptr ? given : ".";
    if (const SystemOutcome opened = openDirectory(target.directory, path, given != nullptr);
        !opened) {
        errorPrint("\nError: can't open directory %s%s\n", path, reasonSuffix(opened.error).data());
        target.directoryFailed = true;
        target.status = std::max(target.status, UnvorlakStatus::WriteFailed);
        return false;
    }
    target.directoryOpen = true;
    return true;
}

void showScreen(ShowTarget& target, const TrdosFile& file, const char* pcName, ShownKind kind) {
    const std::size_t size = kind == ShownKind::Screen ? ScreenSize : ScreenBitmapSize;
    ShowBuffers& buffers = *target.buffers;
    drawScreen(file.data.first(size), buffers.picture);
    const PcName name = pictureName(pcName);
    // Encoding comes before openTarget, so a picture that fails here does not cause the directory
    // to be opened.
    if (!encodeScreenPng(buffers.picture, buffers.png)) {
        errorPrint("Error: %s: the picture could not be encoded, not shown\n", pcName);
        target.status = std::max(target.status, UnvorlakStatus::WriteFailed);
        return;
    }
    if (!openTarget(target)) return;
    const NewFileResult written =
        writeNewFile(target.directory, name.data(), {buffers.png.bytes.data(), buffers.png.size},
                     target.options->overwrite, target.keep);
    switch (written.outcome) {
    case NewFileOutcome::Written:
        if (!target.options->quiet) consolePrint("    picture: %s\n", name.data());
        break;
    case NewFileOutcome::Exists:
        errorPrint("Warning: %s exists, skipped (-o overwrites)\n", name.data());
        break;
    case NewFileOutcome::Protected:
        errorPrint("Warning: %s is a file being read, skipped\n", name.data());
        break;
    case NewFileOutcome::Failed:
        errorPrint("Error: can't write %s%s\n", name.data(), reasonSuffix(written.error).data());
        target.status = std::max(target.status, UnvorlakStatus::WriteFailed);
        break;
    }
}

void showBasic(ShowTarget& target, const TrdosFile& file, const char* pcName) {
    const BasicParts parts = basicParts(file);
    if (!target.options->quiet) {
        // A zmakebas comment line: the listing stays input zmakebas reads.
        consolePrint("# %s", pcName);
        if (parts.autostart) consolePrint(", autostart line %u", unsigned{parts.autostartLine});
        if (!parts.variables.empty())
            consolePrint(", %zu bytes of variables", parts.variables.size());
        consolePrint("\n");
    }
    const BasicListing listing = listBasic(parts.program, {printText, nullptr});
    // Either stage can find the program cut; what could be listed is already printed by then, and
    // the status rises to at least 12.
    if (parts.cut || listing.cut) {
        errorPrint("Warning: %s: the program is cut short, listed as far as it goes\n", pcName);
        target.status = std::max(target.status, UnvorlakStatus::Damaged);
    }
}

} // namespace

ShowTarget makeShowTarget(UnvorlakRun& run, const UnvorlakOptions& options) {
    ShowTarget target;
    target.options = &options;
    // The identities are viewed, not copied, with the count as it is now, so run.files must be
    // filled before this call and run must outlive the target.
    target.keep = {run.files.identities.data(), run.files.identityCount};
    target.buffers = &run.show;
    return target;
}

void showFile(ShowTarget& target, const TrdosFile& file, const char* pcName) {
    const ShownKind kind = shownKind(file);
    switch (kind) {
    case ShownKind::None:
        if (!target.options->patterns.empty())
            errorPrint("Warning: %s is neither a screen nor a BASIC program, not shown\n", pcName);
        return;
    case ShownKind::Screen:
    case ShownKind::Bitmap: showScreen(target, file, pcName, kind); break;
    case ShownKind::Basic: showBasic(target, file, pcName); break;
    }
    // Counts a recognised file even when its picture could not be written, so finishShow does not
    // add that nothing was selected.
    ++target.shown;
}

int finishShow(ShowTarget& target) {
    if (target.directoryOpen) closeDirectory(target.directory);
    target.directoryOpen = false;
    if (target.shown == 0) {
        errorPrint("Warning: no screen or BASIC program selected\n");
        // A status of 0 becomes 11 here, but 12 from a damaged entry stays 12.
        return std::max(target.status, UnvorlakStatus::NothingMatches);
    }
    return target.status;
}

int showEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    ShowTarget target = makeShowTarget(run, options);
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        DecodedEntry decoded;
        if (!decodeOrReport(run, entry, "not shown", decoded)) {
            target.status = std::max(target.status, UnvorlakStatus::Damaged);
            continue;
        }
        // The data are a view of the run's file buffer, so the file must be shown before the next
        // entry is decoded.
        const TrdosFile file{entry.fields, {fileData(run), decoded.size}};
        showFile(target, file, run.names.names[entry.index].data());
    }
    return finishShow(target);
}

} // namespace vorlak

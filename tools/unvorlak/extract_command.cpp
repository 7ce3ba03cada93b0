/*
 * Writes the selected entries one after another into a single directory, held open for the whole
 * walk. Each entry is decoded and checked first, then laid out in run's file buffer and written
 * before the next is decoded, because the buffer is reused. Neither a damaged entry nor a failed
 * write ends the walk: the loop goes on and the highest status met is returned.
 */
#include <algorithm>
#include <cstring>

#include "archive/archive_entries.h"
#include "commands.h"
#include "hobeta_file.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/reason.h"

namespace vorlak {

namespace {

// Lays out the file of a rebuilt entry in the file buffer: a Hobeta header and the data padded
// with zeros to whole sectors, or the bare data.
std::span<const std::uint8_t> fileBytes(UnvorlakRun& run, const EntryFields& fields,
                                        std::uint32_t size, bool raw) {
    std::uint8_t* data = fileData(run);
    // Raw output keeps the exact decoded size, with no padding.
    if (raw) return {data, size};
    const std::uint32_t sectorBytes = hobetaDataSize(fields);
    // size must not exceed sectorBytes, or the unsigned difference wraps. With 256-byte sectors,
    // 1000 bytes in 4 sectors get 24 zeros.
    std::memset(data + size, 0, sectorBytes - size);
    const HobetaHeader header = makeHobetaHeader(fields);
    std::copy(header.begin(), header.end(), run.file.begin());
    // One span covers header and data, which holds only if fileData points HobetaHeaderSize bytes
    // into run.file.
    return {run.file.data(), HobetaHeaderSize + sectorBytes};
}

} // namespace

int extractEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    Directory directory;
    const char* target = options.directory != nullptr ? options.directory : ".";
    // Only a directory named with -d may be created.
    if (const SystemOutcome opened = openDirectory(directory, target, options.directory != nullptr);
        !opened) {
        errorPrint("\nError: can't open directory %s%s\n", target,
                   reasonSuffix(opened.error).data());
        return UnvorlakStatus::WriteFailed;
    }
    // Passed to each write so that even -o can't replace a file the entries are being read from.
    const std::span<const FileIdentity> archiveFiles(run.files.identities.data(),
                                                     run.files.identityCount);
    int status = UnvorlakStatus::Done;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        const PcName& hobetaName = run.names.names[entry.index];
        const PcName name = options.raw ? rawFileName(hobetaName) : hobetaName;
        const DecodedEntry decoded = checkSelected(run, entry, true);
        if (decoded.check != EntryCheck::Ok) {
            errorPrint("Error: %s: ", name.data());
            printCheck(decoded, entry.fields, errorPrint);
            errorPrint(", not extracted\n");
            status = std::max(status, UnvorlakStatus::Damaged);
            continue;
        }
        const auto bytes = fileBytes(run, entry.fields, decoded.size, options.raw);
        const NewFileResult written =
            writeNewFile(directory, name.data(), bytes, options.overwrite, archiveFiles);
        // Taking the maximum keeps an earlier, higher status when later entries succeed.
        status =
            std::max(status, reportExtraction(written, name.data(),
                                              "a file of the archive being read", options.quiet));
    }
    closeDirectory(directory);
    return status;
}

// Turns the outcome of one write into a message and a status. A skipped file counts as Done, so
// only Failed changes the exit status; quiet silences the success line but no warning or error.
int reportExtraction(const NewFileResult& written, const char* name, const char* readFrom,
                     bool quiet) {
    switch (written.outcome) {
    case NewFileOutcome::Written:
        if (!quiet) consolePrint(" extracting: %s\n", name);
        break;
    case NewFileOutcome::Exists:
        errorPrint("Warning: %s exists, skipped (-o overwrites)\n", name);
        break;
    case NewFileOutcome::Protected:
        errorPrint("Warning: %s is %s, skipped\n", name, readFrom);
        break;
    case NewFileOutcome::Failed:
        errorPrint("Error: can't write %s%s\n", name, reasonSuffix(written.error).data());
        return UnvorlakStatus::WriteFailed;
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

// What unvorlak does with the selected entries of a loaded archive. Each returns its status.
#pragma once

#include "archive/archive_entries.h"
#include "options.h"
#include "platform/new_file.h"
#include "recover/entry_decode.h"
#include "run_state.h"

namespace vorlak {

// The next entry that NAMES selected, in archive order; false after the last one.
[[nodiscard]] inline bool nextSelected(const UnvorlakRun& run, EntryWalk& walk, EntryRef& entry) {
    while (nextEntry(run.archive.image, walk, entry)) {
        if (run.selected[entry.index]) return true;
    }
    return false;
}

// The check of a selected entry, decoding only what the load did not learn; with wantData its
// data are rebuilt into out (the run's file buffer when not given).
[[nodiscard]] inline DecodedEntry checkSelected(UnvorlakRun& run, const EntryRef& entry,
                                                bool wantData, std::uint8_t* out = nullptr) {
    return checkEntry(run.recovery.learnt[entry.index], entry.fields, entry.data,
                      out != nullptr ? out : fileData(run), wantData);
}

int listEntries(UnvorlakRun& run, const UnvorlakOptions& options);
int testEntries(UnvorlakRun& run, const UnvorlakOptions& options);
int extractEntries(UnvorlakRun& run, const UnvorlakOptions& options);

// Says what writing the extracted file name came to; readFrom names what a protected name
// is ("a file of the archive being read"). Returns the status it adds.
int reportExtraction(const NewFileResult& written, const char* name, const char* readFrom,
                     bool quiet);
int pipeEntries(UnvorlakRun& run, const UnvorlakOptions& options);
int writeDiskImage(UnvorlakRun& run, const UnvorlakOptions& options);
int showEntries(UnvorlakRun& run, const UnvorlakOptions& options);

// consolePrint or errorPrint.
using PrintFunction = void (*)(const char* format, ...);

// "bad CRC 1234ABCD, stored 89ABCDEF" (CRC-32 values as the usual tools print them) or the
// check's text, through print.
void printCheck(const DecodedEntry& decoded, const EntryFields& fields, PrintFunction print);

// Decodes a selected entry into the run's file buffer. A damaged one is reported as
// "\nError: NAME: <check>, <consequence>" on standard error and gives false.
[[nodiscard]] bool decodeOrReport(UnvorlakRun& run, const EntryRef& entry, const char* consequence,
                                  DecodedEntry& decoded);

// The report of decodeOrReport for an entry found damaged.
void reportDamaged(const UnvorlakRun& run, const EntryRef& entry, const DecodedEntry& decoded,
                   const char* consequence);

} // namespace vorlak

#include "archive/archive_entries.h"
#include "commands.h"
#include "platform/console.h"

namespace vorlak {

int pipeEntries(UnvorlakRun& run, const UnvorlakOptions&) {
    // Every entry is checked before the first byte goes out, so the output is all of the data
    // or none of it.
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        DecodedEntry decoded;
        if (!decodeOrReport(run, entry, "nothing written", decoded)) return UnvorlakStatus::Damaged;
    }
    walk = {};
    while (nextSelected(run, walk, entry)) {
        const DecodedEntry decoded = decodeEntry(entry.fields, entry.data, fileData(run));
        if (decoded.check != EntryCheck::Ok || !writeStandardOutput(fileData(run), decoded.size)) {
            return UnvorlakStatus::WriteFailed;
        }
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

/*
 * Checks selected entries, going on past bad ones, and words what is wrong with them. testEntries
 * walks the selection, merges in the entries recovery lost, and sums both into a closing line and
 * a status of 0 or 12. decodeOrReport gives other commands, such as showEntries, the same check
 * with an error line for a bad entry.
 */
#include "archive/archive_entries.h"
#include "commands.h"
#include "listing.h"
#include "lost_report.h"
#include "platform/console.h"

namespace vorlak {

// Prints no newline, so the caller can go on with the line; print chooses the stream, errorPrint
// for an error and consolePrint for the test report.
void printCheck(const DecodedEntry& decoded, const EntryFields& fields, PrintFunction print) {
    if (decoded.check == EntryCheck::BadCrc) {
        print("bad CRC %08X, stored %08X", standardCrc(decoded.crc), standardCrc(fields.crc));
    } else if (decoded.check == EntryCheck::BadMethod) {
        print("unknown method %u", unsigned{fields.method});
    } else {
        print("%s", checkText(decoded.check));
    }
}

void reportDamaged(const UnvorlakRun& run, const EntryRef& entry, const DecodedEntry& decoded,
                   const char* consequence) {
    errorPrint("\nError: %s: ", run.names.names[entry.index].data());
    printCheck(decoded, entry.fields, errorPrint);
    errorPrint(", %s\n", consequence);
}

bool decodeOrReport(UnvorlakRun& run, const EntryRef& entry, const char* consequence,
                    DecodedEntry& decoded) {
    decoded = checkSelected(run, entry, true);
    if (decoded.check == EntryCheck::Ok) return true;
    reportDamaged(run, entry, decoded, consequence);
    return false;
}

int testEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    std::size_t failed = 0;
    LostCount lost; // what recovery could not read, each in its place
    std::size_t nextLost = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        printLost(run, entry.index, nextLost, lost);
        const DecodedEntry decoded = checkSelected(run, entry, false);
        if (decoded.check != EntryCheck::Ok) ++failed;
        if (decoded.check == EntryCheck::Ok && options.quiet) continue;
        consolePrint("    testing: %-18s ", run.names.names[entry.index].data());
        printCheck(decoded, entry.fields, consolePrint);
        consolePrint("\n");
    }
    // Reports the losses still left after the last selected entry; it must run before the sums
    // below, which read lost.
    printLost(run, LostReportEnd, nextLost, lost);
    // A lost entry counts as tested and as failed: 5 selected with 1 bad, and 2 lost, give "3 of 7
    // tested entries failed".
    const std::size_t tested = run.selectedCount + lost.entries;
    const char* entries = tested == 1 ? "entry" : "entries";
    failed += lost.entries;
    // Volumes missing between others are lost whatever NAMES choose: their entries are unknown.
    const std::size_t missing = run.recovery.missingVolumes;
    // Lost bytes or missing volumes spoil the result even when failed is 0, as in "0 of 5 tested
    // entries failed; 40 bytes hold no whole entry."
    if (failed == 0 && lost.bytes == 0 && missing == 0) {
        consolePrint("No errors in %zu tested %s.\n", tested, entries);
        return UnvorlakStatus::Done;
    }
    // The last line never says "no errors" while something was lost.
    consolePrint("%zu of %zu tested %s failed", failed, tested, entries);
    if (lost.bytes > 0) consolePrint("; %zu bytes hold no whole entry", lost.bytes);
    if (missing > 0) {
        consolePrint("; the entries of %zu missing %s are lost", missing,
                     missing == 1 ? "volume" : "volumes");
    }
    consolePrint(".\n");
    return UnvorlakStatus::Damaged;
}

} // namespace vorlak

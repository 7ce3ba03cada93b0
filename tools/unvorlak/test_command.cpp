#include "archive_entries.h"
#include "commands.h"
#include "listing.h"
#include "platform/console.h"

namespace vorlak {

void printCheck(const DecodedEntry& decoded, const EntryFields& fields, PrintFunction print) {
    if (decoded.check == EntryCheck::BadCrc) {
        print("bad CRC %08X, stored %08X", standardCrc(decoded.crc), standardCrc(fields.crc));
    } else if (decoded.check == EntryCheck::BadMethod) {
        print("unknown method %u", unsigned{fields.method});
    } else {
        print("%s", checkText(decoded.check));
    }
}

bool decodeOrReport(UnvorlakRun& run, const EntryRef& entry, const char* consequence,
                    DecodedEntry& decoded) {
    decoded = decodeEntry(entry.fields, entry.data, fileData(run));
    if (decoded.check == EntryCheck::Ok) return true;
    errorPrint("\nError: %s: ", run.names.names[entry.index].data());
    printCheck(decoded, entry.fields, errorPrint);
    errorPrint(", %s\n", consequence);
    return false;
}

int testEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    std::size_t failed = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        const DecodedEntry decoded = decodeEntry(entry.fields, entry.data, fileData(run));
        if (decoded.check != EntryCheck::Ok) ++failed;
        if (decoded.check == EntryCheck::Ok && options.quiet) continue;
        consolePrint("    testing: %-18s ", run.names.names[entry.index].data());
        printCheck(decoded, entry.fields, consolePrint);
        consolePrint("\n");
    }
    if (failed == 0) {
        consolePrint("No errors in %zu tested %s.\n", run.selectedCount,
                     run.selectedCount == 1 ? "entry" : "entries");
        return UnvorlakStatus::Done;
    }
    consolePrint("%zu of %zu tested %s failed.\n", failed, run.selectedCount,
                 run.selectedCount == 1 ? "entry" : "entries");
    return UnvorlakStatus::Damaged;
}

} // namespace vorlak

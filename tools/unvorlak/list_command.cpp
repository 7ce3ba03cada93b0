#include "archive_entries.h"
#include "commands.h"
#include "listing.h"
#include "platform/console.h"

namespace vorlak {

int listEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    if (!options.quiet) consolePrint("%s%s", listingHeading().data(), listingRule().data());
    std::uint64_t unpacked = 0;
    std::uint64_t packed = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        // The size a BASIC-typed entry really has is the one its CRC confirms; a damaged entry
        // shows the size its fields give first.
        const DecodedEntry decoded = decodeEntry(entry.fields, entry.data, fileData(run));
        const std::uint32_t size =
            decoded.check == EntryCheck::Ok ? decoded.size : unpackedSizes(entry.fields).sizes[0];
        unpacked += size;
        packed += entry.fields.packedSize;
        consolePrint("%s",
                     listingLine(entry.fields, size, run.names.names[entry.index].data()).data());
    }
    if (!options.quiet) {
        consolePrint("%s%s", listingRule().data(),
                     listingTotals(run.selectedCount, unpacked, packed).data());
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

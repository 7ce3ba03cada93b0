#include <algorithm>

#include "archive/archive_entries.h"
#include "commands.h"
#include "platform/console.h"

namespace vorlak {

namespace {

// The most the selected entries' data may take: every entry at its largest size.
std::uint64_t largestOutput(const UnvorlakRun& run) {
    std::uint64_t total = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        const SizeCandidates sizes = unpackedSizes(entry.fields);
        total += *std::max_element(sizes.sizes.begin(), sizes.sizes.begin() + sizes.count);
    }
    return total;
}

} // namespace

int pipeEntries(UnvorlakRun& run, const UnvorlakOptions&) {
    // Every entry is checked before the first byte goes out, so the output is all of the data
    // or none of it. When the data fit the hold, each entry is decoded once, into it; otherwise
    // the entries are checked first and decoded again as they go out.
    EntryWalk walk;
    EntryRef entry;
    std::uint8_t* const hold = run.pipeHold.data();
    const bool held = largestOutput(run) <= run.pipeHold.size();
    std::size_t used = 0;
    while (nextSelected(run, walk, entry)) {
        const DecodedEntry decoded = checkSelected(run, entry, held, held ? hold + used : nullptr);
        if (decoded.check != EntryCheck::Ok) {
            reportDamaged(run, entry, decoded, "nothing written");
            return UnvorlakStatus::Damaged;
        }
        used += held ? decoded.size : 0;
    }
    if (held)
        return writeStandardOutput(hold, used) ? UnvorlakStatus::Done : UnvorlakStatus::WriteFailed;
    walk = {};
    while (nextSelected(run, walk, entry)) {
        const DecodedEntry decoded = checkSelected(run, entry, true);
        if (decoded.check != EntryCheck::Ok || !writeStandardOutput(fileData(run), decoded.size)) {
            return UnvorlakStatus::WriteFailed;
        }
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

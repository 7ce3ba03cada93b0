#include <cstring>

#include "archive/archive_entries.h"
#include "commands.h"
#include "listing.h"
#include "lost_report.h"
#include "pc_name.h"
#include "platform/console.h"

namespace vorlak {

namespace {

// "Archive: games.$V0 to games.$V2 (3 volumes), internal name "GAMES"": the files read and
// the name stored in the first of them ("d1.trd to d3.trd (3 images)" for disk images).
void printArchiveHeading(const UnvorlakRun& run) {
    const ArchiveFiles& files = run.files;
    std::array<char, InternalNameSize + 1> internal{};
    std::size_t length = InternalNameSize;
    while (length > 0 && run.archive.internalName[length - 1] == ' ') --length;
    for (std::size_t i = 0; i < length; ++i) internal[i] = shownByte(run.archive.internalName[i]);
    if (files.count == 0) return;
    const char* unit = files.images ? "image" : "volume";
    if (files.images ? files.count == 1 : run.archive.mode == VolumeMode::Single) {
        consolePrint("Archive: %s", files.names[0].data());
    } else if (files.count == 1) {
        consolePrint("Archive: %s (1 %s)", files.names[0].data(), unit);
    } else {
        consolePrint("Archive: %s to %s (%zu %ss)", files.names[0].data(),
                     files.names[files.count - 1].data(), files.count, unit);
    }
    consolePrint(", internal name \"%s\"\n", internal.data());
}

} // namespace

int listEntries(UnvorlakRun& run, const UnvorlakOptions& options) {
    const ListingForm form = options.verbose ? ListingForm::Long : ListingForm::Short;
    if (!options.quiet) {
        printArchiveHeading(run);
        consolePrint("%s%s", listingHeading(form).data(), listingRule(form).data());
    }
    std::uint64_t unpacked = 0;
    std::uint64_t packed = 0;
    EntryWalk walk;
    EntryRef entry;
    while (nextSelected(run, walk, entry)) {
        // The size a BASIC-typed entry really has is the one its data confirm (only such an
        // entry is decoded here); a damaged entry shows the size its fields give first.
        const SizeCandidates sizes = unpackedSizes(entry.fields);
        std::uint32_t size = sizes.sizes[0];
        if (sizes.count > 1) {
            const DecodedEntry decoded = checkSelected(run, entry, false);
            if (decoded.check == EntryCheck::Ok) size = decoded.size;
        }
        unpacked += size;
        packed += entry.fields.packedSize;
        consolePrint(
            "%s",
            listingLine(form, entry.fields, size, run.names.names[entry.index].data()).data());
    }
    if (!options.quiet) {
        consolePrint("%s%s", listingRule(form).data(),
                     listingTotals(form, run.selectedCount, unpacked, packed).data());
        printLostNotes(run);
    }
    return UnvorlakStatus::Done;
}

} // namespace vorlak

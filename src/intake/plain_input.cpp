/*
 * Cuts an input without a header into entries. One working header is built from the path; for each
 * piece its length and sector count are rewritten, the entry is added, and the name is moved on
 * for the next piece. The source is rewound once, before the loop, because the pieces follow each
 * other in it.
 */
#include "intake/plain_input.h"

#include <algorithm>
#include <array>

#include "format/byte_order.h"
#include "intake/add_entry.h"
#include "intake/plain_naming.h"
#include "platform/console.h"

namespace vorlak {

IntakeStatus addPlainFile(IntakeContext& context, InputSource& source, const char* path,
                          std::uint64_t size) {
    if (!rewindInput(source)) {
        consolePrint("Warning: read error occured, skipping file\n");
        return IntakeStatus::Skipped;
    }
    std::array<std::uint8_t, TrdosFieldsSize> header{};
    makePlainHeader(path, context.options, header.data());
    PieceCounter counter = startPieceCounter(header.data() + EntryField::Name);

    // The options keep the split size within 257..65280; the clamp only guards the loop.
    const std::uint64_t splitSize =
        std::clamp<std::uint32_t>(context.options.splitSize, 1, VolumeCapacity);
    // An empty file adds no entry and still returns Added. At the default split size, 70000 bytes
    // give pieces of 65280 and 4720.
    for (std::uint64_t remaining = size; remaining != 0;) {
        const auto piece = static_cast<std::uint16_t>(std::min(splitSize, remaining));
        writeLe16(header.data() + EntryField::Length, piece);
        // Rounded up to whole 256-byte sectors: 4720 bytes take 19, and 65280 take 255, the most
        // this byte can hold.
        header[EntryField::Sectors] = static_cast<std::uint8_t>((piece + 255u) / 256u);
        const IntakeStatus status = addEntry(context, source, header.data(), piece);
        if (status != IntakeStatus::Added) return status;
        remaining -= piece;
        advancePieceName(header.data() + EntryField::Name, counter);
    }
    return IntakeStatus::Added;
}

} // namespace vorlak

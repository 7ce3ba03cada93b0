#include "intake/add_entry.h"

#include <cstring>

#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "implode/pack_entry.h"
#include "intake/console_text.h"
#include "platform/console.h"

namespace vorlak {

namespace {

// The name as "%8.8s" shows it, made safe: a zero byte ends it early, other control bytes
// and bytes from 128 up become '?'.
void printableName(const std::uint8_t* name, char (&text)[HobetaNameSize + 1]) {
    std::size_t n = 0;
    while (n < HobetaNameSize && name[n] != 0) {
        text[n] = printableNameByte(name[n]);
        ++n;
    }
    text[n] = '\0';
}

// Saving in tenths of a percent, 0..999; an empty entry saves nothing.
std::uint32_t savingTenths(std::uint32_t count, std::uint32_t packed) {
    if (count == 0) return 0;
    const std::uint32_t tenths = 1000 * (count - packed) / count;
    return tenths == 1000 ? 999 : tenths;
}

// The engine's live percentage in the entry's line: two backspaces and two digits, straight to
// the console past its buffer, behind the flushed text of the line.
void showPercentage(void*, std::uint32_t percent) {
    const std::uint8_t text[] = {'\b', '\b', static_cast<std::uint8_t>('0' + percent / 10),
                                 static_cast<std::uint8_t>('0' + percent % 10)};
    writeConsole(text, sizeof text);
}

} // namespace

IntakeStatus addEntry(IntakeContext& context, InputSource& source,
                      const std::uint8_t* workingHeader, std::uint32_t count) {
    EntryBuffers& buffers = context.buffers;
    std::uint8_t* header = buffers.pendingHeader.data();
    std::memcpy(header, workingHeader, TrdosFieldsSize);

    if (count > buffers.packed.size() || readInput(source, buffers.input.data(), count) != count) {
        consolePrint("Warning: read error occured, skipping file\n");
        return IntakeStatus::Skipped;
    }

    char name[HobetaNameSize + 1];
    printableName(header + EntryField::Name, name);
    consolePrint("  Adding: %8.8s %c  imploding %%  ", name,
                 printableNameByte(header[EntryField::Type]));
    consoleFlush();

    context.engine.progress = showPercentage;
    const PackResult packed =
        packEntry(context.engine, buffers.input.data(), count, buffers.packed.data(), count);
    writeLe16(header + EntryField::PackedSize, packed.packedSize);
    writeLe32(header + EntryField::Crc, packed.crc);
    header[EntryField::Method] = packed.method;
    header[EntryField::Flags] = packed.flags;

    consolePrint("\b\b\b\b");
    if (packed.packedSize == count) consolePrint("\b\b\b\b\b\b\b\b\bstoring  ");
    const std::uint32_t tenths = savingTenths(count, packed.packedSize);
    consolePrint(" (%2u.%u%%)", tenths / 10, tenths % 10);

    const bool appended =
        context.image.append(header, EntryHeaderSize) == AppendResult::Appended &&
        context.image.append(buffers.packed.data(), packed.packedSize) == AppendResult::Appended;
    consolePrint(appended ? ", done.\n" : "\n");
    return appended ? IntakeStatus::Added : IntakeStatus::ImageFull;
}

} // namespace vorlak

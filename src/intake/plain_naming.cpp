/*
 * Derives a working header's name, type and start from a path and the options, then renames later
 * pieces by counting in letters from the end of the name leftwards. startPieceCounter has to see
 * the name before the first advancePieceName, since it picks the letter case from the original
 * last character.
 */
#include "intake/plain_naming.h"

#include <cstring>

#include "archive/entry_header.h"
#include "archive/hobeta_header.h"
#include "format/byte_order.h"

namespace vorlak {

namespace {

bool isPathSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

} // namespace

void makePlainHeader(const char* path, const IntakeOptions& options, std::uint8_t* header) {
    const char* fileName = path + std::strlen(path);
    while (fileName != path && !isPathSeparator(fileName[-1])) --fileName;
    // The last dot divides the name: "a.tar.gz" gives the stem "a.tar" and the type 'g'. Without a
    // dot, or with nothing after it, the type is 'C'.
    const char* dot = std::strrchr(fileName, '.');
    const std::size_t stemLength =
        dot == nullptr ? std::strlen(fileName) : static_cast<std::size_t>(dot - fileName);

    std::uint8_t* name = header + EntryField::Name;
    std::memset(name, ' ', HobetaNameSize);
    std::memcpy(name, fileName, stemLength < HobetaNameSize ? stemLength : HobetaNameSize);

    std::uint8_t type = dot == nullptr || dot[1] == '\0' ? 'C' : static_cast<std::uint8_t>(dot[1]);
    if (options.typeLetter != 0) type = options.typeLetter;
    header[EntryField::Type] = type;
    writeLe16(header + EntryField::Start, options.startAddress);
}

PieceCounter startPieceCounter(const std::uint8_t* name) {
    const std::uint8_t last = name[HobetaNameSize - 1];
    // Counting in the other case keeps the second piece's name from equalling the first's.
    return {static_cast<std::uint8_t>(last >= 'A' && last <= 'Z' ? 'a' : 'A'), 0};
}

void advancePieceName(std::uint8_t* name, PieceCounter& counter) {
    constexpr std::size_t last = HobetaNameSize - 1;
    if (counter.positions == 0) {
        name[last] = counter.base;
        counter.positions = 1;
        return;
    }
    // Only the positions already counted in take part. "GAMEFILE" goes on as "GAMEFILa" to
    // "GAMEFILz"; the next carry runs out of positions and takes in one more, giving "GAMEFIaa".
    const std::size_t leftmost = HobetaNameSize - counter.positions;
    for (std::size_t position = last;; --position) {
        if (++name[position] <= counter.base + 25) return;
        name[position] = counter.base; // carry into the position on the left
        if (position == leftmost) break;
    }
    if (counter.positions < HobetaNameSize) {
        name[leftmost - 1] = counter.base;
        ++counter.positions;
    }
}

} // namespace vorlak

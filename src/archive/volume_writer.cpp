#include "archive/volume_writer.h"

#include <algorithm>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

constexpr int WriteFailed = -1;
constexpr int OneFile = -1; // volume number of the one-file form

// archive.name for one file of the archive: B.$V for OneFile, B.$V<k> for volume k.
// oneFileLength is the length of B.$V; the letter V keeps the case the name had.
void selectFileName(ArchiveState& archive, std::size_t oneFileLength, int volume) {
    truncateName(archive, oneFileLength);
    if (volume == OneFile) return;
    if (archive.nameLength == oneFileLength) (void)appendToName(archive, "0");
    setVolumeDigit(archive, static_cast<unsigned>(volume));
}

void printCantCreate(const ArchiveState& archive) {
    consolePrint("\nFatal Error: Can't create/update %s\n", archive.name.data());
}

// Writes n content bytes (1 to 65280) from the image at offset as the file archive.name holds,
// under its temporary name; header carries the name field already.
int writeVolume(ArchiveState& archive, ReplacementSet& set, std::uint32_t offset, std::uint32_t n,
                HobetaHeader& header) {
    File file;
    if (!beginReplacement(set, archive.name.data(), file)) {
        printCantCreate(archive);
        return WriteFailed;
    }
    const auto sectors = static_cast<std::uint8_t>((n + SectorSize - 1) / SectorSize);
    header[HobetaField::Type] = 'V';
    header[HobetaField::Start] = 'R';
    header[HobetaField::Start + 1] = 'K';
    writeLe16(header.data() + HobetaField::Length, static_cast<std::uint16_t>(n));
    header[HobetaField::SizeLow] = 0;
    header[HobetaField::Sectors] = sectors;
    (void)sealHobetaHeader(header.data());

    // The last sector is filled with the image bytes behind the content.
    const std::size_t dataBytes = std::size_t{sectors} * SectorSize;
    const bool written =
        writeBytes(file, header.data(), header.size()) == header.size() &&
        writeBytes(file, archive.image.bytes.data() + offset, dataBytes) == dataBytes &&
        syncFile(file);
    closeFile(file);
    if (!written) {
        consolePrint("\nFatal Error writing %s (disk is fool?)\n", archive.name.data());
        return WriteFailed;
    }
    return 0;
}

} // namespace

int writeArchive(ArchiveState& archive) {
    const std::uint32_t size = archive.image.appendPosition;
    const bool series = size >= VolumeCapacity;
    const std::size_t oneFileLength =
        archive.nameLength - (archive.mode == VolumeMode::Multi ? 1 : 0);
    if (oneFileLength + 1 > MaxPathLength) { // no room for a volume digit
        printCantCreate(archive);
        return WriteFailed;
    }

    HobetaHeader header{};
    std::copy(archive.internalName.begin(), archive.internalName.end(),
              header.begin() + HobetaField::Name);

    ReplacementSet set;
    int result = 0;
    if (!series) {
        selectFileName(archive, oneFileLength, OneFile);
        result = writeVolume(archive, set, 0, size, header);
    } else {
        for (std::uint32_t k = 0; k * VolumeCapacity < size && result == 0; ++k) {
            const std::uint32_t offset = k * VolumeCapacity;
            selectFileName(archive, oneFileLength, static_cast<int>(k));
            result =
                writeVolume(archive, set, offset, std::min(size - offset, VolumeCapacity), header);
            std::fill_n(header.begin() + HobetaField::Name, HobetaNameSize, '*');
        }
    }
    if (result != 0) {
        discardReplacements(set);
        return WriteFailed;
    }

    // The file of the other form would be found before (B.$V) or instead of (B.$V0) the one
    // just written. The series replaces B.$V only when the archive was loaded from it; B.$V
    // would hide the new series, so it goes as part of the update: if it cannot be removed, the
    // update fails as a whole. A B.$V0 left beside a new B.$V is never looked at.
    const bool removeOneFile = series && archive.mode == VolumeMode::Single;
    PathBuffer oneFileName{};
    if (removeOneFile) {
        selectFileName(archive, oneFileLength, OneFile);
        std::copy_n(archive.name.data(), archive.nameLength + 1, oneFileName.data());
    }
    const std::size_t written = set.count;
    const int failedFile = commitReplacements(set, removeOneFile ? oneFileName.data() : nullptr);
    if (failedFile >= 0) {
        const bool removalFailed = static_cast<std::size_t>(failedFile) == written;
        selectFileName(archive, oneFileLength, series && !removalFailed ? failedFile : OneFile);
        printCantCreate(archive);
        return WriteFailed;
    }
    if (!series) {
        selectFileName(archive, oneFileLength, 0);
        if (!isReplacementTarget(set, archive.name.data())) deleteFile(archive.name.data());
    }
    return 0;
}

} // namespace vorlak

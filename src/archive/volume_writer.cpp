#include "archive/volume_writer.h"

#include <algorithm>
#include <optional>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "archive/hobeta_header.h"
#include "format/assert.h"
#include "format/byte_order.h"
#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

// Writes n content bytes (1 to 65280) from the image at offset as the file fileName, under its
// temporary name; header carries the name field already.
// The set keeps the file open until it is done with it.
WriteOutcome writeVolume(const ArchiveState& archive, ReplacementSet& set, const char* fileName,
                         bool loaded, std::uint32_t offset, std::uint32_t n, HobetaHeader& header) {
    File file;
    if (!beginReplacement(set, fileName, file, loaded)) return WriteOutcome::CantCreate;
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
    return written ? WriteOutcome::Written : WriteOutcome::WriteError;
}

} // namespace

WriteResult writeArchive(const ArchiveState& archive) {
    const std::uint32_t size = archive.image.appendPosition;
    VORLAK_ASSERT(size > 0);
    const bool series = size >= VolumeCapacity;
    PathBuffer oneFileName{};
    volumeFileName(archive, std::nullopt, oneFileName);
    if (archive.nameLength + 1 > MaxPathLength) { // no room for a volume digit
        return WriteResult{WriteOutcome::CantCreate, oneFileName};
    }

    HobetaHeader header{};
    std::copy(archive.internalName.begin(), archive.internalName.end(),
              header.begin() + HobetaField::Name);

    // The one file has no volume digit; the volumes of a series are numbered from 0.
    auto nameOf = [&](std::uint32_t k, PathBuffer& name) {
        volumeFileName(archive, series ? std::optional<unsigned>(k) : std::nullopt, name);
    };
    // Only a file the archive was loaded from may be a symbolic link that is followed; a link at
    // any other name the archive is written under may have been planted by someone else.
    const std::uint32_t loadedVolumes =
        archive.mode == VolumeMode::Multi
            ? (archive.loadedSize + VolumeCapacity - 1) / VolumeCapacity
            : 0;
    auto loaded = [&](std::uint32_t k) {
        return series ? k < loadedVolumes : archive.mode == VolumeMode::Single;
    };

    // A B.$V0 beside a new one-file archive is not part of it: it goes once the archive is in
    // place, if it is still what stood there before. A link at that name is no file of ours to
    // remove.
    PathBuffer otherForm{};
    PathInfo otherFormBefore{};
    if (!series) {
        volumeFileName(archive, 0, otherForm);
        otherFormBefore = inspectEntry(otherForm.data());
        if (otherFormBefore.kind == PathKind::Link && archive.mode != VolumeMode::Multi) {
            return WriteResult{WriteOutcome::CantCreate, otherForm};
        }
    }

    ReplacementSet set;
    PathBuffer fileName{};
    for (std::uint32_t k = 0; k * VolumeCapacity < size; ++k) {
        const std::uint32_t offset = k * VolumeCapacity;
        nameOf(k, fileName);
        const WriteOutcome outcome = writeVolume(archive, set, fileName.data(), loaded(k), offset,
                                                 std::min(size - offset, VolumeCapacity), header);
        if (outcome != WriteOutcome::Written) {
            discardReplacements(set);
            return WriteResult{outcome, fileName};
        }
        std::fill_n(header.begin() + HobetaField::Name, HobetaNameSize, '*');
    }

    // The file of the other form would be found before (B.$V) or instead of (B.$V0) the one
    // just written. The series replaces B.$V only when the archive was loaded from it; B.$V
    // would hide the new series, so it goes as part of the update: if it cannot be removed, the
    // update fails as a whole. A B.$V0 left beside a new B.$V is never looked at.
    const bool removeOneFile = series && archive.mode == VolumeMode::Single;
    const CommitResult committed =
        commitReplacements(set, removeOneFile ? oneFileName.data() : nullptr);
    switch (committed.outcome) {
    case CommitOutcome::Committed: break;
    case CommitOutcome::FileFailed:
        nameOf(static_cast<std::uint32_t>(committed.file), fileName);
        return WriteResult{WriteOutcome::CantCreate, fileName};
    case CommitOutcome::RemovalFailed: return WriteResult{WriteOutcome::CantCreate, oneFileName};
    }
    if (!series && otherFormBefore.kind != PathKind::Missing &&
        !isReplacementTarget(set, otherForm.data())) {
        (void)removeIfSame(otherForm.data(), otherFormBefore);
    }
    return {};
}

} // namespace vorlak

#include "archive/volume_writer.h"

#include <optional>

#include "archive/archive_name.h"
#include "archive/file_replacement.h"
#include "archive/volume_layout.h"
#include "format/assert.h"
#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

// Writes volume as the file fileName, under its temporary name. The set keeps the file open
// until it is done with it.
WriteOutcome writeVolume(ReplacementSet& set, const char* fileName, bool loaded,
                         const MemoryVolume& volume) {
    File file;
    if (!beginReplacement(set, fileName, file, loaded)) return WriteOutcome::CantCreate;
    const bool written =
        writeBytes(file, volume.header.data(), volume.header.size()) == volume.header.size() &&
        writeBytes(file, volume.data.data(), volume.data.size()) == volume.data.size() &&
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
    // place, if it is still what stood there before. Only the name goes: a link there is
    // removed, not what it leads to, and a directory stays.
    PathBuffer otherForm{};
    PathInfo otherFormBefore{};
    if (!series) {
        volumeFileName(archive, 0, otherForm);
        otherFormBefore = inspectEntry(otherForm.data());
    }

    VolumeList volumes;
    const std::size_t count = layoutVolumes(archive, volumes);
    ReplacementSet set;
    PathBuffer fileName{};
    for (std::uint32_t k = 0; k < count; ++k) {
        nameOf(k, fileName);
        const WriteOutcome outcome = writeVolume(set, fileName.data(), loaded(k), volumes[k]);
        if (outcome != WriteOutcome::Written) {
            discardReplacements(set);
            return WriteResult{outcome, fileName};
        }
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

/*
 * Finds which form of an archive exists and reads its entries one by one into the image. The two
 * entry points, for files on disk and for volumes in memory, each set up a VolumeReader and end in
 * finishLoad, which runs the entry loop, closes the volume and turns the last read result into an
 * OpenResult. The image must be empty at the call, since loadedSize is taken from its append
 * position.
 */
#include "archive/archive_loader.h"

#include <array>

#include "archive/archive_name.h"
#include "archive/entry_header.h"
#include "archive/volume_reader.h"
#include "format/assert.h"
#include "format/byte_order.h"
#include "platform/file.h"

namespace vorlak {

namespace {

constexpr ReadResult TooLongArchive{ReadStatus::Failed, ErrorCode::TooLong};

// Appends every entry of the archive to the image: a header, then its data, until the content
// ends at an entry boundary (Ended) or the load fails.
ReadResult loadEntries(VolumeReader& reader, std::span<std::uint8_t> readBuffer) {
    ArchiveState& archive = reader.archive;
    std::array<std::uint8_t, EntryHeaderSize> header{};
    for (;;) {
        ReadResult result = readArchive(reader, header.data(), header.size());
        if (result.status != ReadStatus::Done) return result;
        if (archive.image.append(header.data(), header.size()) != AppendResult::Appended)
            return TooLongArchive;

        const std::size_t n = readLe16(header.data() + EntryField::PackedSize);
        // PackedSize has 16 bits, at most 65535, so a 65536-byte buffer takes any value; the check
        // protects a smaller one.
        if (n > readBuffer.size()) return TooLongArchive;
        result = readArchive(reader, readBuffer.data(), n);
        // The header has already been read, so an end here falls inside an entry, unlike the same
        // status above, which is the normal end.
        if (result.status == ReadStatus::Ended) {
            return {ReadStatus::Failed, archive.mode == VolumeMode::Multi
                                            ? ErrorCode::MissingVolume
                                            : ErrorCode::UnexpectedEnd};
        }
        if (result.status != ReadStatus::Done) return result;
        if (archive.image.append(readBuffer.data(), n) != AppendResult::Appended)
            return TooLongArchive;
    }
}

// The outcome of loading the entries through reader, whose last volume is closed.
OpenResult finishLoad(VolumeReader& reader, std::span<std::uint8_t> readBuffer) {
    OpenResult result;
    const ReadResult loaded = loadEntries(reader, readBuffer);
    // Closed before the outcome is looked at, so success and failure both leave no volume open.
    closeVolume(reader);
    result.firstVolumeValid = reader.firstVolumeValid;
    if (loaded.status == ReadStatus::Ended) {
        result.outcome = OpenOutcome::Loaded;
        reader.archive.loadedSize = reader.archive.image.appendPosition;
    } else {
        result.outcome = OpenOutcome::Failed;
        result.error = loaded.error;
        result.volume = reader.volumeName;
    }
    return result;
}

} // namespace

OpenResult openArchive(ArchiveState& archive, std::span<std::uint8_t> readBuffer) {
    OpenResult result;
    // Stays 0 unless the whole content is read, as finishLoad sets it on success only.
    archive.loadedSize = 0;
    if (!settleArchiveName(archive)) {
        result.outcome = OpenOutcome::Failed;
        result.error = ErrorCode::CantOpenArchive;
        result.volume = archive.name; // as typed
        return result;
    }

    // Whatever was typed, the one-file archive is looked for first and volume 0 second.
    if (pathExists(archive.name.data())) {
        archive.mode = VolumeMode::Single;
    } else {
        // The files found replace the mode taken from the typed extension: with only B.$V0 on
        // disk, typing B.$V3 settles the name as B.$V, which is missing, and volume 0 makes it
        // Multi.
        PathBuffer first{};
        volumeFileName(archive, 0, first);
        if (!pathExists(first.data())) {
            archive.mode = VolumeMode::None;
            result.outcome = OpenOutcome::New;
            return result;
        }
        archive.mode = VolumeMode::Multi;
    }

    VolumeReader reader{.archive = archive};
    return finishLoad(reader, readBuffer);
}

OpenResult loadArchiveVolumes(ArchiveState& archive, std::span<const MemoryVolume> volumes,
                              std::span<std::uint8_t> readBuffer) {
    // No file is looked up on this path, so the caller's mode alone chooses between MissingVolume
    // and UnexpectedEnd.
    VORLAK_ASSERT(!volumes.empty() && archive.mode != VolumeMode::None);
    archive.loadedSize = 0;
    VolumeReader reader{.archive = archive, .memory = volumes};
    return finishLoad(reader, readBuffer);
}

} // namespace vorlak

#include "archive/archive_loader.h"

#include <array>
#include <cstring>

#include "archive/archive_name.h"
#include "archive/entry_header.h"
#include "archive/volume_reader.h"
#include "format/byte_order.h"
#include "platform/file.h"

namespace vorlak {

namespace {

constexpr OpenResult failed(ErrorCode error) {
    return {OpenOutcome::Failed, error};
}
constexpr OpenResult failed(int error) {
    return failed(static_cast<ErrorCode>(error));
}

// Appends every entry of the archive to the image: a header, then its data, until the content
// ends at an entry boundary.
OpenResult loadEntries(VolumeReader& reader, std::span<std::uint8_t> readBuffer) {
    ArchiveState& archive = reader.archive;
    std::array<std::uint8_t, EntryHeaderSize> header{};
    for (;;) {
        int result = readArchive(reader, header.data(), header.size());
        if (result == ReadEnded) return {OpenOutcome::Loaded, {}};
        if (result != ReadComplete) return failed(result);
        if (archive.image.append(header.data(), header.size()) != 0)
            return failed(ErrorCode::TooLong);

        const std::size_t n = readLe16(header.data() + EntryField::PackedSize);
        if (n > readBuffer.size()) return failed(ErrorCode::TooLong);
        result = readArchive(reader, readBuffer.data(), n);
        if (result == ReadEnded) {
            return failed(archive.mode == VolumeMode::Multi ? ErrorCode::MissingVolume
                                                            : ErrorCode::UnexpectedEnd);
        }
        if (result != ReadComplete) return failed(result);
        if (archive.image.append(readBuffer.data(), n) != 0) return failed(ErrorCode::TooLong);
    }
}

} // namespace

OpenResult openArchive(ArchiveState& archive, std::span<std::uint8_t> readBuffer) {
    archive.nameLength = strnlen(archive.name.data(), archive.name.size() - 1);
    archive.name[archive.nameLength] = '\0';
    // The name must take ".$V" and a volume digit; setArchiveName refuses longer ones.
    if (archive.nameLength + ArchiveNameSuffixRoom > MaxPathLength) {
        return failed(ErrorCode::CantOpenArchive);
    }

    archive.mode = classifyArchiveName(archive.name.data(), archive.nameLength);
    if (archive.mode == VolumeMode::Multi) truncateName(archive, archive.nameLength - 1);
    archive.internalName = internalNameOf(archive.name.data(), archive.nameLength);
    if (archive.mode == VolumeMode::None) (void)appendToName(archive, ".$V");

    // Whatever was typed, the one-file archive is looked for first and volume 0 second.
    if (pathExists(archive.name.data())) {
        archive.mode = VolumeMode::Single;
    } else {
        (void)appendToName(archive, "0");
        if (!pathExists(archive.name.data())) {
            truncateName(archive, archive.nameLength - 1);
            archive.mode = VolumeMode::None;
            return {OpenOutcome::New, {}};
        }
        archive.mode = VolumeMode::Multi;
    }

    VolumeReader reader{.archive = archive};
    OpenResult result = loadEntries(reader, readBuffer);
    closeVolume(reader);
    return result;
}

} // namespace vorlak

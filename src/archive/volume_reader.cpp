#include "archive/volume_reader.h"

#include <algorithm>

#include "archive/archive_name.h"
#include "archive/error_code.h"
#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

constexpr ReadResult failed(ErrorCode error) {
    return {ReadStatus::Failed, error};
}

constexpr ReadResult Done{ReadStatus::Done};
constexpr ReadResult Ended{ReadStatus::Ended};

bool failedWith(const ReadResult& result, ErrorCode error) {
    return result.status == ReadStatus::Failed && result.error == error;
}

// Only a full volume of a series can be followed by another.
bool continuesInNextVolume(const VolumeReader& reader) {
    return reader.archive.mode == VolumeMode::Multi && reader.volumeLength == VolumeCapacity;
}

bool fromMemory(const VolumeReader& reader) {
    return !reader.memory.empty();
}

// Reads up to n bytes of the current volume, from its file or from memory.
std::size_t readVolume(VolumeReader& reader, std::uint8_t* destination, std::size_t n) {
    if (!fromMemory(reader)) return readBytes(reader.volume, destination, n);
    const MemoryVolume& volume = reader.memory[reader.memoryIndex];
    std::size_t done = 0;
    while (done < n) {
        const std::size_t at = reader.memoryOffset;
        if (at < HobetaHeaderSize) {
            const std::size_t m = std::min(n - done, HobetaHeaderSize - at);
            std::copy_n(volume.header.begin() + at, m, destination + done);
            done += m;
            reader.memoryOffset += m;
            continue;
        }
        const std::size_t m = std::min(n - done, volume.data.size() - (at - HobetaHeaderSize));
        if (m == 0) break;
        std::copy_n(volume.data.begin() + (at - HobetaHeaderSize), m, destination + done);
        done += m;
        reader.memoryOffset += m;
    }
    return done;
}

// Opens the volume that volumeName names: its file, or the volume of memory with that number.
bool openVolume(VolumeReader& reader, std::size_t index, std::uint64_t& size) {
    if (!fromMemory(reader)) {
        return openForReading(reader.volume, reader.volumeName.data()) &&
               fileSize(reader.volume, size);
    }
    if (index >= reader.memory.size()) return false;
    reader.memoryIndex = index;
    reader.memoryOffset = 0;
    const MemoryVolume& volume = reader.memory[index];
    size = volume.fileSize.value_or(HobetaHeaderSize + volume.data.size());
    return true;
}

} // namespace

void closeVolume(VolumeReader& reader) {
    closeFile(reader.volume);
}

ReadResult openNextVolume(VolumeReader& reader) {
    closeVolume(reader);
    ArchiveState& archive = reader.archive;
    const bool series = archive.mode == VolumeMode::Multi;
    if (series && reader.volumeIndex >= MaxVolumes) return failed(ErrorCode::TooLong);
    volumeFileName(archive, series ? std::optional<unsigned>(reader.volumeIndex) : std::nullopt,
                   reader.volumeName);
    std::uint64_t size = 0;
    if (!openVolume(reader, series ? reader.volumeIndex : 0, size))
        return failed(ErrorCode::CantOpenArchive);

    // The checks run in this order; a volume failing several gets the code of the first.
    if (size < HobetaHeaderSize) return failed(ErrorCode::InvalidHobeta);
    const std::uint64_t dataSize = size - HobetaHeaderSize;
    if (dataSize < SectorSize || dataSize % SectorSize != 0 || dataSize > VolumeCapacity) {
        return failed(ErrorCode::InvalidHobeta);
    }
    HobetaHeader header{};
    // The size says the header is there; a read that still comes up short leaves the volume as
    // unusable as a wrong size would.
    if (readVolume(reader, header.data(), header.size()) != header.size()) {
        return failed(ErrorCode::InvalidHobeta);
    }
    if (hobetaChecksum(header.data()) != readLe16(header.data() + HobetaField::Checksum)) {
        return failed(ErrorCode::InvalidHobeta);
    }
    if (readLe16(header.data() + HobetaField::SizeLow) != dataSize) {
        return failed(ErrorCode::InvalidHobeta);
    }
    const std::uint16_t length = readLe16(header.data() + HobetaField::Length);
    reader.volumeLength = length;
    reader.bytesLeft = length;
    if (length > dataSize || dataSize - length > SectorSize - 1)
        return failed(ErrorCode::NotVorlak);
    if (!hasArchiveMark(header, reader.volumeIndex)) return failed(ErrorCode::NotVorlak);

    if (reader.volumeIndex == 0) {
        std::copy_n(header.begin() + HobetaField::Name, InternalNameSize,
                    archive.internalName.begin());
        reader.firstVolumeValid = true;
    }
    if (series) ++reader.volumeIndex;
    return Done;
}

ReadResult readArchive(VolumeReader& reader, std::uint8_t* destination, std::size_t n) {
    if (!reader.started) {
        reader.started = true;
        if (const ReadResult opened = openNextVolume(reader); opened.status != ReadStatus::Done)
            return opened;
    }
    if (n == 0) return Done;

    if (reader.bytesLeft == 0) {
        // An entry boundary at the end of a volume: the archive ends here unless a full volume
        // of a series is followed by the next one.
        if (!continuesInNextVolume(reader) || reader.volumeIndex >= MaxVolumes) return Ended;
        const ReadResult opened = openNextVolume(reader);
        if (failedWith(opened, ErrorCode::CantOpenArchive)) {
            // No next volume is the normal end of such a series. A volume that is there but
            // cannot be read is not: taking the archive as ended would let the next write
            // replace it and lose its entries.
            const bool present = !fromMemory(reader) &&
                                 inspectPath(reader.volumeName.data()).kind == PathKind::Regular;
            return present ? opened : Ended;
        }
        if (opened.status != ReadStatus::Done) return opened;
    }

    for (;;) {
        const std::size_t m = std::min<std::size_t>(reader.bytesLeft, n);
        // The volume's size promised these bytes; never go on with bytes that did not arrive.
        if (readVolume(reader, destination, m) != m) return failed(ErrorCode::InvalidHobeta);
        reader.bytesLeft = static_cast<std::uint16_t>(reader.bytesLeft - m);
        n -= m;
        destination += m;
        if (n == 0) return Done;

        // The volume is exhausted and bytes are still wanted.
        if (!continuesInNextVolume(reader)) return failed(ErrorCode::UnexpectedEnd);
        const ReadResult opened = openNextVolume(reader);
        if (failedWith(opened, ErrorCode::CantOpenArchive)) return failed(ErrorCode::MissingVolume);
        if (opened.status != ReadStatus::Done) return opened;
    }
}

} // namespace vorlak

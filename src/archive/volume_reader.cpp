#include "archive/volume_reader.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_name.h"
#include "archive/error_code.h"
#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "platform/console.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

constexpr int code(ErrorCode error) {
    return static_cast<int>(error);
}

constexpr std::uint8_t ArchiveMark[] = {'V', 'R', 'K'};
constexpr std::uint8_t ContinuationName[] = {'*', '*', '*', '*', '*', '*', '*', '*'};

// Only a full volume of a series can be followed by another.
bool continuesInNextVolume(const VolumeReader& reader) {
    return reader.archive.mode == VolumeMode::Multi && reader.volumeLength == VolumeCapacity;
}

bool hasArchiveMark(const HobetaHeader& header, unsigned volumeIndex) {
    if (std::memcmp(header.data() + HobetaField::Type, ArchiveMark, sizeof ArchiveMark) != 0) {
        return false;
    }
    return volumeIndex == 0 || std::memcmp(header.data() + HobetaField::Name, ContinuationName,
                                           sizeof ContinuationName) == 0;
}

// "\nSearching Vorlak archive: NAME\n\n", bytes outside 32..127 shown as '?'.
void printSearching(const InternalName& name) {
    char shown[InternalNameSize + 1];
    for (std::size_t i = 0; i < InternalNameSize; ++i) {
        shown[i] = name[i] < 32 || name[i] >= 128 ? '?' : static_cast<char>(name[i]);
    }
    shown[InternalNameSize] = '\0';
    consolePrint("\nSearching Vorlak archive: %s\n\n", shown);
}

} // namespace

void closeVolume(VolumeReader& reader) {
    closeFile(reader.volume);
}

int openNextVolume(VolumeReader& reader) {
    closeVolume(reader);
    ArchiveState& archive = reader.archive;
    if (archive.mode == VolumeMode::Multi) {
        if (reader.volumeIndex >= MaxVolumes) return code(ErrorCode::TooLong);
        setVolumeDigit(archive, reader.volumeIndex);
    }
    if (!openForReading(reader.volume, archive.name.data()))
        return code(ErrorCode::CantOpenArchive);

    // The checks run in this order; a volume failing several gets the code of the first.
    std::uint64_t size = 0;
    if (!fileSize(reader.volume, size)) return code(ErrorCode::CantOpenArchive);
    if (size < HobetaHeaderSize) return code(ErrorCode::InvalidHobeta);
    const std::uint64_t dataSize = size - HobetaHeaderSize;
    if (dataSize < SectorSize || dataSize % SectorSize != 0 || dataSize > VolumeCapacity) {
        return code(ErrorCode::InvalidHobeta);
    }
    HobetaHeader header{};
    // The size says the header is there; a read that still comes up short leaves the volume as
    // unusable as a wrong size would.
    if (readBytes(reader.volume, header.data(), header.size()) != header.size()) {
        return code(ErrorCode::InvalidHobeta);
    }
    if (hobetaChecksum(header.data()) != readLe16(header.data() + HobetaField::Checksum)) {
        return code(ErrorCode::InvalidHobeta);
    }
    if (readLe16(header.data() + HobetaField::SizeLow) != dataSize) {
        return code(ErrorCode::InvalidHobeta);
    }
    const std::uint16_t length = readLe16(header.data() + HobetaField::Length);
    reader.volumeLength = length;
    reader.bytesLeft = length;
    if (length > dataSize || dataSize - length > SectorSize - 1) return code(ErrorCode::NotVorlak);
    if (!hasArchiveMark(header, reader.volumeIndex)) return code(ErrorCode::NotVorlak);

    if (reader.volumeIndex == 0) {
        std::copy_n(header.begin() + HobetaField::Name, InternalNameSize,
                    archive.internalName.begin());
        printSearching(archive.internalName);
    }
    if (archive.mode == VolumeMode::Multi) ++reader.volumeIndex;
    return 0;
}

int readArchive(VolumeReader& reader, std::uint8_t* destination, std::size_t n) {
    if (!reader.started) {
        reader.started = true;
        if (int opened = openNextVolume(reader); opened != 0) return opened;
    }
    if (n == 0) return ReadComplete;

    if (reader.bytesLeft == 0) {
        // An entry boundary at the end of a volume: the archive ends here unless a full volume
        // of a series is followed by the next one.
        if (!continuesInNextVolume(reader) || reader.volumeIndex >= MaxVolumes) return ReadEnded;
        int opened = openNextVolume(reader);
        if (opened == code(ErrorCode::CantOpenArchive)) {
            // No next volume is the normal end of such a series. A volume that is there but
            // cannot be read is not: taking the archive as ended would let the next write
            // replace it and lose its entries.
            const bool present = inspectPath(reader.archive.name.data()).kind == PathKind::Regular;
            return present ? opened : ReadEnded;
        }
        if (opened != 0) return opened;
    }

    for (;;) {
        const std::size_t m = std::min<std::size_t>(reader.bytesLeft, n);
        // The volume's size promised these bytes; never go on with bytes that did not arrive.
        if (readBytes(reader.volume, destination, m) != m) return code(ErrorCode::InvalidHobeta);
        reader.bytesLeft = static_cast<std::uint16_t>(reader.bytesLeft - m);
        n -= m;
        destination += m;
        if (n == 0) return ReadComplete;

        // The volume is exhausted and bytes are still wanted.
        if (!continuesInNextVolume(reader)) return code(ErrorCode::UnexpectedEnd);
        int opened = openNextVolume(reader);
        if (opened == code(ErrorCode::CantOpenArchive)) return code(ErrorCode::MissingVolume);
        if (opened != 0) return opened;
    }
}

} // namespace vorlak

/*
 * Brings volume files into one block of memory and gives the loader a view of them. Host files
 * come in through gatherHostVolumes, bytes held elsewhere through putVolumeBytes; both leave file
 * k's data at k * VolumeCapacity and its flags, sizes and label in files[k]. loaderVolumes then
 * hands out pointers into that block, so the set must stay unchanged while the list is in use.
 */
#include "recover/volume_set.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_name.h"
#include "platform/file.h"
#include "platform/path.h"

namespace vorlak {

namespace {

// Reads one host file into place k: its header, up to 65280 data bytes, and how many data
// bytes it has in all.
void readHostVolume(VolumeSet& set, std::size_t k, const PathBuffer& name) {
    // Sets flags but resets none: the place must have been cleared before.
    VolumeFile& volume = set.files[k];
    copyPath(volume.label, name.data());
    volume.place = static_cast<std::uint8_t>(k);
    File file;
    std::uint64_t size = 0;
    if (!openForReading(file, name.data()) || !fileSize(file, size)) {
        closeFile(file);
        volume.unreadable = true;
        return;
    }
    // The minimum is taken in 64 bits, before narrowing. A file of 70000 bytes gives wanted 65297
    // and dataWanted 65280; one of 10 bytes gives headerBytes 10 and dataWanted 0.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, std::uint64_t{HobetaHeaderSize} + VolumeCapacity));
    const std::size_t headerBytes = std::min(wanted, HobetaHeaderSize);
    const std::size_t dataWanted = wanted - headerBytes;
    bool complete = readBytes(file, volume.header.data(), headerBytes) == headerBytes;
    complete = complete && readBytes(file, volumeData(set, k), dataWanted) == dataWanted;
    closeFile(file);
    if (!complete) {
        volume.unreadable = true;
        volume.cutWhileRead = true;
        return;
    }
    volume.present = true;
    volume.headerBytes = headerBytes;
    // The full count, 69983 for the file of 70000 bytes, though the place holds 65280: readers of
    // the data must cap it.
    volume.dataBytes = size - headerBytes;
}

} // namespace

void clearVolumeSet(VolumeSet& set) {
    set.series = false;
    set.count = 0;
    set.files = {};
}

bool gatherHostVolumes(const ArchiveState& archive, VolumeSet& set) {
    clearVolumeSet(set);
    PathBuffer name{};
    volumeFileName(archive, std::nullopt, name);
    // As vorlak does: the one-file archive first, the series second.
    if (pathExists(name.data())) {
        // Once this name exists the series is not tried, even if the file turns out unreadable.
        set.count = 1;
        readHostVolume(set, 0, name);
        return true;
    }
    set.series = true;
    // Gaps count too, so that place k stands for volume k.
    set.count = MaxVolumes;
    bool found = false;
    for (unsigned k = 0; k < MaxVolumes; ++k) {
        volumeFileName(archive, k, name);
        if (!pathExists(name.data())) {
            copyPath(set.files[k].label, name.data());
            continue;
        }
        found = true;
        readHostVolume(set, k, name);
    }
    return found;
}

// Stops at the first gap: with volumes 0, 1 and 3 present it returns 2.
std::size_t loaderVolumes(const VolumeSet& set, VolumeList& volumes) {
    std::size_t count = 0;
    for (; count < set.count && set.files[count].present; ++count) {
        const VolumeFile& file = set.files[count];
        MemoryVolume& volume = volumes[count];
        volume.header = file.header;
        const auto held =
            static_cast<std::size_t>(std::min<std::uint64_t>(file.dataBytes, VolumeCapacity));
        volume.data = {volumeData(set, count), held};
        volume.fileSize = file.headerBytes + file.dataBytes;
    }
    return count;
}

// Leaves count and series to the caller; loaderVolumes passes over the place until count covers
// it.
void putVolumeBytes(VolumeSet& set, std::size_t k, const char* label, const HobetaHeader& header,
                    const std::uint8_t* data, std::size_t dataBytes) {
    VolumeFile& volume = set.files[k];
    copyPath(volume.label, label);
    volume.place = static_cast<std::uint8_t>(k);
    volume.present = true;
    volume.unreadable = false;
    volume.header = header;
    volume.headerBytes = HobetaHeaderSize;
    volume.dataBytes = dataBytes;
    std::memcpy(volumeData(set, k), data, std::min<std::size_t>(dataBytes, VolumeCapacity));
}

} // namespace vorlak

/*
 * Works out the volume names of a loaded archive from its mode and content size, then looks up the
 * identities behind those names, so that extraction can be kept from overwriting them.
 */
#include "archive_files.h"

#include <optional>

#include "archive/archive_name.h"

namespace vorlak {

void findArchiveFiles(const ArchiveState& archive, ArchiveFiles& files) {
    files.count = 0;
    files.identityCount = 0;
    if (archive.mode == VolumeMode::Single) {
        volumeFileName(archive, std::nullopt, files.names[files.count++]);
    } else if (archive.mode == VolumeMode::Multi) {
        // Every volume but the last is full; a last volume that is full ends on an entry.
        const std::uint32_t content = archive.image.appendPosition;
        // Rounds up: content of exactly 2 * VolumeCapacity gives 2 volumes, one byte more gives 3.
        std::uint32_t volumes = (content + VolumeCapacity - 1) / VolumeCapacity;
        if (volumes == 0) volumes = 1;
        for (std::uint32_t k = 0; k < volumes && k < MaxVolumes; ++k) {
            volumeFileName(archive, k, files.names[files.count++]);
        }
    }
    for (std::size_t i = 0; i < files.count; ++i) {
        for (const bool followLink : {false, true}) {
            FileIdentity identity;
            // A name whose lookup fails adds nothing, so identityCount may be less than twice
            // count.
            if (identityOfPath(files.names[i].data(), followLink, identity)) {
                files.identities[files.identityCount++] = identity;
            }
        }
    }
}

} // namespace vorlak

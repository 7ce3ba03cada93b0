/*
 * Checks the name, fills a temporary and has placeFile give it the final name. Once the temporary
 * exists, every path that does not place it removes it. The early check for an existing name only
 * spares the work: placeFile reports Exists too, for a name taken in the meantime.
 */
#include "platform/new_file.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/file.h"

namespace vorlak {

namespace {

bool standsForOneOf(const Directory& directory, const char* name,
                    std::span<const FileIdentity> keep) {
    FileIdentity there;
    // A name whose identity cannot be had counts as not protected.
    if (keep.empty() || !identityInDirectory(directory, name, there)) return false;
    return std::find(keep.begin(), keep.end(), there) != keep.end();
}

} // namespace

NewFileResult writeNewFile(const Directory& directory, const char* name,
                           std::span<const std::uint8_t> bytes, bool replace,
                           std::span<const FileIdentity> keep) {
    if (!replace && existsInDirectory(directory, name)) return {NewFileOutcome::Exists, 0};
    if (replace && standsForOneOf(directory, name, keep)) return {NewFileOutcome::Protected, 0};
    File file;
    std::array<char, 64> temporary{};
    errno = 0;
    if (!createTemporaryIn(directory, file, temporary)) return {NewFileOutcome::Failed, errno};
    int error = 0;
    errno = 0;
    const bool written = writeBytes(file, bytes.data(), bytes.size()) == bytes.size();
    // A short write that left errno at 0 is reported as EIO.
    if (!written) error = errno != 0 ? errno : EIO;
    closeFile(file);
    if (written) {
        errno = 0;
        switch (placeFile(directory, temporary.data(), name, replace)) {
        case PlaceResult::Placed: return {NewFileOutcome::Written, 0};
        case PlaceResult::Exists:
            (void)removeFromDirectory(directory, temporary.data());
            return {NewFileOutcome::Exists, 0};
        // Saved before the removal below, which may change errno.
        case PlaceResult::Failed: error = errno; break;
        }
    }
    (void)removeFromDirectory(directory, temporary.data());
    return {NewFileOutcome::Failed, error};
}

} // namespace vorlak

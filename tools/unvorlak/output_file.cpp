#include "output_file.h"

#include <array>

#include "platform/file.h"

namespace vorlak {

WriteOutcome writeNewFile(const Directory& directory, const char* name,
                          std::span<const std::uint8_t> bytes, bool replace) {
    if (!replace && existsInDirectory(directory, name)) return WriteOutcome::Exists;
    File file;
    std::array<char, 64> temporary{};
    if (!createTemporaryIn(directory, file, temporary)) return WriteOutcome::Failed;
    const bool written = writeBytes(file, bytes.data(), bytes.size()) == bytes.size();
    closeFile(file);
    if (written) {
        switch (placeFile(directory, temporary.data(), name, replace)) {
        case PlaceResult::Placed: return WriteOutcome::Written;
        case PlaceResult::Exists:
            (void)removeFromDirectory(directory, temporary.data());
            return WriteOutcome::Exists;
        case PlaceResult::Failed: break;
        }
    }
    (void)removeFromDirectory(directory, temporary.data());
    return WriteOutcome::Failed;
}

} // namespace vorlak

/*
 * Writes the bytes to a temporary file in the target directory and has placeFile give it the final
 * name. Once the temporary file is created, every outcome but Written tries to remove it.
 */
#include "output_file.h"

#include <array>

#include "platform/file.h"

namespace vorlak {

NewFileOutcome writeNewFile(const Directory& directory, const char* name,
                            std::span<const std::uint8_t> bytes, bool replace) {
    // Spares the writing when the name is taken; placeFile is told replace as well, since a file
    // can appear meanwhile.
    if (!replace && existsInDirectory(directory, name)) return NewFileOutcome::Exists;
    File file;
    std::array<char, 64> temporary{};
    if (!createTemporaryIn(directory, file, temporary)) return NewFileOutcome::Failed;
    const bool written = writeBytes(file, bytes.data(), bytes.size()) == bytes.size();
    closeFile(file);
    if (written) {
        switch (placeFile(directory, temporary.data(), name, replace)) {
        case PlaceResult::Placed: return NewFileOutcome::Written;
        case PlaceResult::Exists:
            (void)removeFromDirectory(directory, temporary.data());
            return NewFileOutcome::Exists;
        case PlaceResult::Failed: break;
        }
    }
    (void)removeFromDirectory(directory, temporary.data());
    return NewFileOutcome::Failed;
}

} // namespace vorlak

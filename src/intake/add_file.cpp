/*
 * Turns one input into archive entries, all of them or none. addFile opens a path, passes over the
 * archive's own image and hands other files to addOpenFile, which notes the append position, tries
 * the leading bytes as a Hobeta header and takes the Hobeta or the plain branch.
 */
#include "intake/add_file.h"

#include "archive/hobeta_header.h"
#include "intake/add_entry.h"
#include "intake/console_text.h"
#include "intake/hobeta_input.h"
#include "intake/plain_input.h"
#include "platform/file_identity.h"
#include "platform/file_replace.h"

namespace vorlak {

namespace {

// The Hobeta branch, once the header has been recognised; the file stands right after it.
IntakeStatus addHobetaFile(IntakeContext& context, InputSource& source, const char* path,
                           HobetaHeader& header, std::uint64_t size) {
    const HobetaPlan plan = planHobetaIntake(header.data(), size);
    // Only Corrupted ends the intake; the two junk verdicts warn and go on with the byte count the
    // plan settled.
    switch (plan.verdict) {
    case HobetaVerdict::Exact: break;
    case HobetaVerdict::ExtraJunk:
        printPathWarning("Warning: extra junk at end of Hobeta file ", path);
        break;
    case HobetaVerdict::NotEnoughJunk:
        printPathWarning("Warning: not enough junk at end of Hobeta file ", path);
        break;
    case HobetaVerdict::Corrupted:
        printPathWarning("Warning: skipping corrupted Hobeta file ", path);
        return IntakeStatus::Skipped;
    }
    // From here the first 14 bytes read as an entry's TR-DOS fields: sectors moves to byte 13.
    header[HobetaField::SizeLow] = header[HobetaField::Sectors];
    // The header is already consumed, so addEntry's single read starts at the data.
    return addEntry(context, source, header.data(), plan.bytesTaken);
}

bool isArchiveImage(const IntakeContext& context, const File& file) {
    if (context.archiveImage == nullptr) return false;
    // Compares the open file's identity, not its path, so another spelling of the path still
    // matches.
    return isSameFile(inspectFile(file), *context.archiveImage);
}

} // namespace

IntakeStatus addOpenFile(IntakeContext& context, InputSource& source, const char* path,
                         std::uint64_t size) {
    const std::uint32_t before = context.image.appendPosition;
    HobetaHeader header{};
    IntakeStatus status;
    if (size >= HobetaHeaderSize + 1 &&
        readInput(source, header.data(), HobetaHeaderSize) == HobetaHeaderSize &&
        isHobetaHeader(header.data(), size)) {
        status = addHobetaFile(context, source, path, header, size);
    } else {
        // The source is untouched here if the size test failed, but has moved on if the header was
        // read and not recognised.
        status = addPlainFile(context, source, path, size);
    }
    // A failed entry may leave its header appended, or earlier pieces of the file; rewinding drops
    // them together.
    if (status != IntakeStatus::Added) context.image.rewind(before);
    return status;
}

IntakeStatus addFile(IntakeContext& context, const char* path) {
    File file;
    if (!openForReading(file, path)) {
        printPathWarning("Warning: can't open file ", path);
        return IntakeStatus::Skipped;
    }
    std::uint64_t size = 0;
    // Stays Skipped in the branches that add nothing: the archive's own image, passed over
    // silently, and an unknown size.
    IntakeStatus status = IntakeStatus::Skipped;
    if (isArchiveImage(context, file)) {
        // Like the archive's own volumes, the image the archive goes into is not an input.
    } else if (fileSize(file, size)) {
        InputSource source = fileInput(file);
        status = addOpenFile(context, source, path, size);
    } else {
        printPathWarning("Warning: can't get size of file ", path);
    }
    closeFile(file);
    return status;
}

} // namespace vorlak

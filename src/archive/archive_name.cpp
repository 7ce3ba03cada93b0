/*
 * Works on the characters of the name alone and never looks at the disk. A typed name is split at
 * its last separator and last '.', which gives the form and the internal name, and is then
 * rewritten as the settled name. volumeFileName builds on that result, so it needs name and
 * nameLength to be set beforehand.
 */
#include "archive/archive_name.h"

#include <algorithm>
#include <cstring>

namespace vorlak {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

// Where the last component of the name begins.
std::size_t baseStart(const char* name, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && !isSeparator(name[start - 1])) --start;
    return start;
}

} // namespace

VolumeMode classifyArchiveName(const char* name, std::size_t length) {
    std::size_t dot = length;
    while (dot > 0 && name[dot - 1] != '.') {
        if (isSeparator(name[dot - 1])) return VolumeMode::None;
        --dot;
    }
    // dot is the index after the '.', so 0 means none was found. For "A.$V1" it is 2, leaving
    // three characters of extension: Multi.
    if (dot == 0) return VolumeMode::None;
    const char* extension = name + dot; // the text after the '.'
    const std::size_t extensionLength = length - dot;
    if (extensionLength < 2 || extension[0] != '$' ||
        (extension[1] != 'V' && extension[1] != 'v')) {
        return VolumeMode::None;
    }
    if (extensionLength == 2) return VolumeMode::Single;
    if (extensionLength == 3 && extension[2] >= '0' && extension[2] <= '9')
        return VolumeMode::Multi;
    return VolumeMode::None;
}

InternalName internalNameOf(const char* name, std::size_t length) {
    const std::size_t start = baseStart(name, length);
    std::size_t stemEnd = length;
    while (stemEnd > start && name[stemEnd - 1] != '.') --stemEnd;
    // The scan stops one past the '.', so stemEnd equals start only when there is none. "GAME.$V"
    // stops at 5 and steps back to 4; ".$V" gives an empty stem and thus eight spaces.
    if (stemEnd == start)
        stemEnd = length; // no '.': the whole base name
    else
        --stemEnd; // up to, not including, the last '.'

    InternalName internal;
    internal.fill(' ');
    const std::size_t count = std::min(stemEnd - start, InternalNameSize);
    std::memcpy(internal.data(), name + start, count);
    return internal;
}

bool settledArchiveName(const char* typed, PathBuffer& name, std::size_t& settledLength) {
    std::size_t length = strnlen(typed, name.size() - 1);
    // Checked before anything is written, so a refusal leaves name and settledLength untouched.
    if (length + ArchiveNameSuffixRoom > MaxPathLength) return false;
    const VolumeMode mode = classifyArchiveName(typed, length);
    if (typed != name.data()) std::memmove(name.data(), typed, length);
    // Shortening is enough, as the terminator below lands on the digit: "A.$v1" becomes "A.$v".
    if (mode == VolumeMode::Multi) --length; // the digit goes
    if (mode == VolumeMode::None) {
        constexpr char Extension[] = ".$V";
        std::memcpy(name.data() + length, Extension, sizeof Extension - 1);
        length += sizeof Extension - 1;
    }
    name[length] = '\0';
    settledLength = length;
    return true;
}

bool settleArchiveName(ArchiveState& archive) {
    std::size_t length = strnlen(archive.name.data(), archive.name.size() - 1);
    archive.name[length] = '\0';
    archive.nameLength = length;
    if (length + ArchiveNameSuffixRoom > MaxPathLength) return false;

    // Mode and internal name must be taken before the call below rewrites this same buffer: once
    // its digit is gone, a Multi name would classify as Single.
    archive.mode = classifyArchiveName(archive.name.data(), length);
    archive.internalName = internalNameOf(archive.name.data(),
                                          archive.mode == VolumeMode::Multi ? length - 1 : length);
    return settledArchiveName(archive.name.data(), archive.name, archive.nameLength);
}

void volumeFileName(const ArchiveState& archive, std::optional<unsigned> volume, PathBuffer& name) {
    // The settled name always leaves room for the digit; a name set otherwise is cut to make it.
    std::size_t length = std::min(archive.nameLength, name.size() - 2);
    std::memcpy(name.data(), archive.name.data(), length);
    if (volume.has_value()) name[length++] = static_cast<char>('0' + *volume % 10);
    name[length] = '\0';
}

} // namespace vorlak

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

bool appendToName(ArchiveState& archive, const char* text) {
    const std::size_t extra = std::strlen(text);
    if (archive.nameLength + extra + 1 > archive.name.size()) return false;
    std::memcpy(archive.name.data() + archive.nameLength, text, extra + 1);
    archive.nameLength += extra;
    return true;
}

void truncateName(ArchiveState& archive, std::size_t length) {
    if (length >= archive.nameLength) return;
    archive.nameLength = length;
    archive.name[length] = '\0';
}

void setVolumeDigit(ArchiveState& archive, unsigned digit) {
    if (archive.nameLength == 0) return;
    archive.name[archive.nameLength - 1] = static_cast<char>('0' + digit % 10);
}

} // namespace vorlak

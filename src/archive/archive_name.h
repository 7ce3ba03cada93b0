// The archive's file name: what the typed name says about the form, the internal name it
// gives, and the in-place edits that turn it into the name of each file of the archive.
#pragma once

#include <cstddef>

#include "archive/archive_state.h"

namespace vorlak {

// The form a name's extension claims: Single for ".$V", Multi for ".$V" and one digit (the
// letter V in either case), None for anything else. Only the last component counts: the
// separators '\', '/' and ':' end the search for the extension.
[[nodiscard]] VolumeMode classifyArchiveName(const char* name, std::size_t length);

// The first 8 characters of the name's stem (its last component without the last extension),
// padded with spaces; letters keep their case.
[[nodiscard]] InternalName internalNameOf(const char* name, std::size_t length);

// Appends text to archive.name. False, with the name unchanged, when it would not fit.
[[nodiscard]] bool appendToName(ArchiveState& archive, const char* text);

// Cuts archive.name to its first length characters.
void truncateName(ArchiveState& archive, std::size_t length);

// Puts digit (0 to 9) in place of the last character of archive.name.
void setVolumeDigit(ArchiveState& archive, unsigned digit);

} // namespace vorlak

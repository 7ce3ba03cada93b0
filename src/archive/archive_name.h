// The archive's file name: what the typed name says about the form, the internal name it
// gives, and the name of each file of the archive.
#pragma once

#include <cstddef>
#include <optional>

#include "archive/archive_state.h"

namespace vorlak {

// The form a name's extension claims: Single for ".$V", Multi for ".$V" and one digit (the
// letter V in either case), None for anything else. Only the last component counts: the
// separators '\', '/' and ':' end the search for the extension.
[[nodiscard]] VolumeMode classifyArchiveName(const char* name, std::size_t length);

// The first 8 characters of the name's stem (its last component without the last extension),
// padded with spaces; letters keep their case.
[[nodiscard]] InternalName internalNameOf(const char* name, std::size_t length);

// Turns the typed archive.name into the settled name B.$V: a volume digit is dropped, ".$V" is
// added to a name without an archive extension. Sets internalName from the name and mode from
// its extension. False, with nothing changed, when the settled name would leave no room for a
// volume digit.
[[nodiscard]] bool settleArchiveName(ArchiveState& archive);

// Writes the name settleArchiveName would settle typed on to name, and its length; typed may be
// name itself. False when it would leave no room for a volume digit.
[[nodiscard]] bool settledArchiveName(const char* typed, PathBuffer& name, std::size_t& length);

// The name of one file of the archive, from the settled name: B.$V itself for no volume (the
// one-file form), B.$V followed by the digit for volume 0 to 9 of a series.
void volumeFileName(const ArchiveState& archive, std::optional<unsigned> volume, PathBuffer& name);

} // namespace vorlak

// Finding the archive a user typed in another case than it is stored ("games" for GAMES.$V).
// Runs before the archive is loaded and hands the loader a name it can find.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "archive/archive_state.h"

namespace vorlak {

enum class LookupOutcome : std::uint8_t {
    AsTyped, // a file of the archive stands under the name as typed, or nothing stands under
             // any case of it: load the name as typed
    Found,   // one archive in the folder differs from the typed name only in case: load name
    Several, // several do: nothing is guessed, candidates lists them
};

struct ArchiveLookup {
    LookupOutcome outcome = LookupOutcome::AsTyped;
    PathBuffer name{};                   // Found: the directory part as typed, the name found
    std::array<char, 1024> candidates{}; // Several: the file names found, ", " between them
};

// Looks for the files of the archive typed (B.$V, B.$V0 to B.$V9) and, when none exists, for
// the disk image it names (disk.trd, disk.trd/NAME) in another case, then for files in the
// same folder whose names differ from B.$V or B.$V0 only in the case of their letters.
[[nodiscard]] ArchiveLookup lookUpArchive(const char* typed);

struct DisksLookup {
    LookupOutcome outcome = LookupOutcome::AsTyped; // Found: at least one was
    std::size_t at = 0;                             // Several: the argument concerned
    std::array<char, 1024> candidates{}; // Several: the file names found, ", " between them
};

// The further disks of a series in images, found in any case as the first one is: each of the
// leading arguments whose names end in .trd or .scl that is not there as typed but differs
// only in case from one image. Its name is written to found[i] and arguments[i] points there;
// with several such images nothing is guessed.
[[nodiscard]] DisksLookup lookUpFurtherDisks(std::span<const char*> arguments,
                                             std::span<PathBuffer> found);

} // namespace vorlak

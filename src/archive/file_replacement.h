// Replacing the files of an archive all together or not at all. Each new file is written under
// a temporary name beside its final place and flushed; only when every one is ready are they
// renamed into place. A failure at any step leaves every old file as it was and no new one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_state.h"
#include "platform/file.h"

namespace vorlak {

struct Replacement {
    PathBuffer target{};       // where the final name's symbolic links end: the file to replace
    PathBuffer fresh{};        // the new file's temporary name, beside the target
    PathBuffer kept{};         // the old file's second name while the set is renamed into place
    bool replacesOld = false;  // a regular file stood at the target
    bool keptOld = false;      // kept holds the old file
    bool oldMovedAway = false; // ... and the target no longer does
    bool installed = false;    // fresh has been renamed onto the target
    std::uint64_t device = 0;  // the old file's identity
    std::uint64_t inode = 0;
};

struct ReplacementSet {
    std::array<Replacement, MaxVolumes> files{};
    std::size_t count = 0;
};

// Adds finalName to the set and creates its new file, open for writing in file: with the old
// file's mode when one is replaced, otherwise 0666 less the umask. False, with nothing left
// open, when the name stands for something other than a regular file (also behind symbolic
// links), for a file this process may not write, for a file already in the set, or when the new
// file cannot be made.
[[nodiscard]] bool beginReplacement(ReplacementSet& set, const char* finalName, File& file);

enum class CommitOutcome : std::uint8_t {
    Committed,     // every new file is in place, and the removal is done
    FileFailed,    // the file with the index `file` could not be put in place
    RemovalFailed, // the file to remove is still there
};

struct [[nodiscard]] CommitResult {
    CommitOutcome outcome = CommitOutcome::Committed;
    std::size_t file = 0; // when FileFailed: its index in the set
};

// Renames every new file into place, the last one first, then removes the file at `removal`
// (when given, when something stands there and it is not the very file just written there).
// On a failure every old file is back as it was and every new one is gone.
[[nodiscard]] CommitResult commitReplacements(ReplacementSet& set, const char* removal = nullptr);

// Removes every new file of a set that is not to be committed.
void discardReplacements(ReplacementSet& set);

// True when the directory entry path is the very file one of the set's targets now holds, so
// that deleting path would delete what was just written.
[[nodiscard]] bool isReplacementTarget(const ReplacementSet& set, const char* path);

} // namespace vorlak

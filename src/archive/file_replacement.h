// Replacing the files of an archive all together or not at all. Each new file is written under
// a temporary name beside its final place and flushed; only when every one is ready are they
// renamed into place. A failure at any step leaves every old file as it was and no new one.
// The set only ever touches what it made itself or saw in place when it began: before each
// step the file concerned is checked by device and inode, never taken by its name alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_state.h"
#include "platform/file.h"
#include "platform/file_replace.h"

namespace vorlak {

// The names are set as each step needs them and only read after that step.
struct Replacement {
    char* target;           // the file to replace or create
    char* fresh;            // the new file's temporary name, beside the target
    char* kept;             // a second copy of the old file while the set is renamed into place
    File file{};            // the new file, open (and so marked in use) until the set is done
    File keptFile{};        // kept, open (and so marked in use) while it is there
    PathInfo old{};         // what stood at the target when the set began: Missing or Regular
    PathInfo written{};     // the new file
    bool keptOld = false;   // kept holds the old file
    bool installed = false; // fresh has been renamed onto the target
};

// The files' names are packed one after another in one store, left uninitialised: the few
// short names of a run touch one page of it, where a path buffer of each kind for every file
// would touch three pages a file. The files point into the store, so a set is never copied.
struct ReplacementSet {
    static constexpr std::size_t NamesPerFile = 3;

    std::array<Replacement, MaxVolumes> files;
    std::size_t count = 0;
    std::array<char, MaxVolumes * NamesPerFile*(MaxPathLength + 1)> names;
    std::size_t namesUsed = 0;

    ReplacementSet() = default;
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;
};

// Adds finalName to the set and creates its new file, open for writing in file (the set closes
// it): with the old file's mode when one is replaced, otherwise 0666 less the umask. With
// followLinks (a file the archive was loaded from) a symbolic link at finalName is followed and
// the file where it ends is replaced; without, a link there, dangling or not, is refused. False,
// with nothing left open, when the name stands for something other than a regular file, for a
// file this process may not write, for a file already in the set, or when the new file cannot
// be made.
[[nodiscard]] bool beginReplacement(ReplacementSet& set, const char* finalName, File& file,
                                    bool followLinks);

enum class CommitOutcome : std::uint8_t {
    Committed,     // every new file is in place, and the removal is done
    FileFailed,    // the file with the index `file` could not be put in place
    RemovalFailed, // the file to remove is still there, or another one stands there now
};

struct [[nodiscard]] CommitResult {
    CommitOutcome outcome = CommitOutcome::Committed;
    std::size_t file = 0; // when FileFailed: its index in the set
};

// Renames every new file into place, the last one first, then removes the directory entry
// `removal` (when given, when something stood there as the commit began and it is not the very
// file just written there). A removal that finds the entry already gone is done. On a failure
// every old file is back as it was and every new one is gone.
[[nodiscard]] CommitResult commitReplacements(ReplacementSet& set, const char* removal = nullptr);

// Removes every new file of a set that is not to be committed.
void discardReplacements(ReplacementSet& set);

// True when the directory entry path is the very file one of the set's targets now holds, so
// that deleting path would delete what was just written.
[[nodiscard]] bool isReplacementTarget(const ReplacementSet& set, const char* path);

} // namespace vorlak

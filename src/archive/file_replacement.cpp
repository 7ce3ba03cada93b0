#include "archive/file_replacement.h"

#include <cstring>
#include <span>

#include "format/assert.h"

namespace vorlak {

namespace {

// True when two looks at one name saw the same thing: nothing both times, or the same file.
bool sameEntry(const PathInfo& now, const PathInfo& before) {
    if (before.kind == PathKind::Missing) return now.kind == PathKind::Missing;
    return isSameFile(now, before.identity);
}

// Room for one more name at the end of the set's store; keepName keeps what was written there.
// Each file takes at most NamesPerFile names, so a set of MaxVolumes files always has room.
std::span<char> nameRoom(ReplacementSet& set) {
    VORLAK_ASSERT(set.namesUsed + MaxPathLength + 1 <= set.names.size());
    return {set.names.data() + set.namesUsed, MaxPathLength + 1};
}

char* keepName(ReplacementSet& set) {
    char* name = set.names.data() + set.namesUsed;
    set.namesUsed += std::strlen(name) + 1;
    return name;
}

// Closes a replacement's new file; the set is done with writing it.
void release(Replacement& r) {
    closeFile(r.file);
}

// Removes the kept copy of a replacement's old file, which the set no longer needs.
void dropKept(Replacement& r) {
    if (r.keptOld) deleteFile(r.kept);
    closeFile(r.keptFile);
}

// Puts back every old file that was renamed over and removes every new file. Only a target that
// still holds the file this set put there is given back its old file or removed; whatever
// another process put there is left alone. A kept file that cannot be put back stays under its
// hidden name rather than being lost.
void undoReplacements(ReplacementSet& set) {
    for (std::size_t i = set.count; i-- > 0;) {
        Replacement& r = set.files[i];
        release(r);
        if (r.installed) {
            const PathInfo now = inspectEntry(r.target);
            const bool ours = isSameFile(now, r.written.identity);
            if (r.keptOld) {
                if (ours) {
                    (void)renameFile(r.kept, r.target);
                } else {
                    deleteFile(r.kept); // another file has replaced the new one since
                }
                closeFile(r.keptFile);
            } else if (r.old.kind == PathKind::Missing && ours) {
                (void)removeIfSame(r.target, now); // nothing stood there before
            }
        } else {
            // Names this set made for itself, each unique: nobody else has a file there.
            deleteFile(r.fresh);
            dropKept(r);
        }
    }
    set.count = 0;
}

} // namespace

bool beginReplacement(ReplacementSet& set, const char* finalName, File& file, bool followLinks) {
    file.fd = -1;
    if (set.count >= set.files.size()) return false;
    Replacement& r = set.files[set.count];
    r.file = File{};
    r.keptFile = File{};
    r.old = PathInfo{};
    r.written = PathInfo{};
    r.keptOld = false;
    r.installed = false;
    // A begin that fails gives back the names it took.
    const std::size_t namesBefore = set.namesUsed;
    auto fail = [&] {
        set.namesUsed = namesBefore;
        return false;
    };
    PathInfo old;
    if (followLinks) {
        if (!resolveLinks(finalName, nameRoom(set))) return fail();
        r.target = keepName(set);
        old = inspectPath(r.target);
    } else {
        const std::size_t length = std::strlen(finalName);
        if (length > MaxPathLength) return fail();
        std::memcpy(nameRoom(set).data(), finalName, length + 1);
        r.target = keepName(set);
        old = inspectEntry(r.target); // a link here is refused below, never followed
    }
    if (old.kind != PathKind::Missing && old.kind != PathKind::Regular) return fail();
    if (old.kind == PathKind::Regular && !old.writable) return fail();
    r.old = old;
    // Two final names leading to one file would have the second overwrite the first.
    for (std::size_t i = 0; i < set.count; ++i) {
        const Replacement& other = set.files[i];
        if (std::strcmp(other.target, r.target) == 0) return fail();
        if (old.kind == PathKind::Regular && isSameFile(other.old, old.identity)) {
            return fail();
        }
    }

    if (!createFileBeside(file, r.target, nameRoom(set))) return fail();
    r.fresh = keepName(set);
    ++set.count; // from here on the new file is the set's to remove
    r.file = file;
    r.written = inspectFile(file);
    // The owner goes before the mode: a change of owner may clear the set-user-ID bit. A run
    // that may not give the file its old owner still replaces it, as its own.
    if (old.kind == PathKind::Regular) (void)setFileOwner(file, old);
    if (r.written.kind != PathKind::Regular ||
        (old.kind == PathKind::Regular && !setFileMode(file, old.mode))) {
        release(r);
        file.fd = -1;
        return false;
    }
    return true;
}

CommitResult commitReplacements(ReplacementSet& set, const char* removal) {
    // What stands at the name to remove is settled before anything changes: that, and only that,
    // is removed at the end.
    PathInfo toRemove{};
    if (removal != nullptr) {
        toRemove = inspectEntry(removal);
        if (toRemove.kind == PathKind::Other) {
            undoReplacements(set);
            return {CommitOutcome::RemovalFailed};
        }
    }
    // Last file first. An update only appends, so the full volumes before the old last one come
    // back byte for byte, and a run stopped between two renames leaves a series that loads as
    // the old archive (its last volume is not full, or the next new one is not there yet) or as
    // the new one (from its old last volume on, everything is new). Each old file stays in place
    // until the rename of its replacement takes it away in the same step.
    for (std::size_t i = set.count; i-- > 0;) {
        Replacement& r = set.files[i];
        // The target must still hold what the set saw there when it began.
        if (!sameEntry(inspectEntry(r.target), r.old)) {
            undoReplacements(set);
            return {CommitOutcome::FileFailed, i};
        }
        // The last rename either happens or changes nothing, so only the files renamed before
        // it need a way back, unless a removal still follows that may fail.
        if (r.old.kind == PathKind::Regular && (i > 0 || removal != nullptr)) {
            if (!keepFileBeside(r.target, nameRoom(set), r.keptFile)) {
                undoReplacements(set);
                return {CommitOutcome::FileFailed, i};
            }
            r.kept = keepName(set);
            r.keptOld = true;
        }
        if (!renameFile(r.fresh, r.target)) {
            undoReplacements(set);
            return {CommitOutcome::FileFailed, i};
        }
        r.installed = true;
    }
    // A file that stays where it should have gone would be found instead of the new ones.
    if (toRemove.kind != PathKind::Missing && !isReplacementTarget(set, removal)) {
        const RemoveOutcome removed = removeIfSame(removal, toRemove);
        if (removed != RemoveOutcome::Removed && removed != RemoveOutcome::Gone) {
            undoReplacements(set);
            return {CommitOutcome::RemovalFailed};
        }
    }
    for (std::size_t i = 0; i < set.count; ++i) {
        Replacement& r = set.files[i];
        dropKept(r);
        release(r);
        syncDirectoryOf(r.target);
    }
    return {CommitOutcome::Committed};
}

void discardReplacements(ReplacementSet& set) {
    for (std::size_t i = 0; i < set.count; ++i) {
        release(set.files[i]);
        deleteFile(set.files[i].fresh);
    }
    set.count = 0;
}

bool isReplacementTarget(const ReplacementSet& set, const char* path) {
    const PathInfo entry = inspectEntry(path);
    if (entry.kind != PathKind::Regular) return false;
    for (std::size_t i = 0; i < set.count; ++i) {
        const PathInfo written = inspectPath(set.files[i].target);
        if (isSameFile(written, entry.identity)) return true;
    }
    return false;
}

} // namespace vorlak

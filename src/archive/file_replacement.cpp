#include "archive/file_replacement.h"

#include <cstring>

#include "platform/file_replace.h"

namespace vorlak {

namespace {

bool sameFile(const PathInfo& info, std::uint64_t device, std::uint64_t inode) {
    return info.device == device && info.inode == inode;
}

// Puts back every old file that was moved or renamed over and removes every new file; what each
// replacement needs follows from its flags. A kept file that cannot be put back stays under its
// hidden name rather than being lost.
void undoReplacements(ReplacementSet& set) {
    for (std::size_t i = set.count; i-- > 0;) {
        Replacement& r = set.files[i];
        if (r.installed) {
            if (r.keptOld) {
                (void)renameFile(r.kept.data(), r.target.data());
            } else if (!r.replacesOld) {
                deleteFile(r.target.data()); // nothing stood there before
            }
        } else {
            deleteFile(r.fresh.data());
            if (r.keptOld) {
                if (r.oldMovedAway) {
                    (void)renameFile(r.kept.data(), r.target.data());
                } else {
                    deleteFile(r.kept.data());
                }
            }
        }
    }
    set.count = 0;
}

} // namespace

bool beginReplacement(ReplacementSet& set, const char* finalName, File& file) {
    file.fd = -1;
    if (set.count >= set.files.size()) return false;
    Replacement& r = set.files[set.count];
    r = Replacement{};
    if (!resolveLinks(finalName, r.target)) return false;

    const PathInfo old = inspectPath(r.target.data());
    if (old.kind == PathKind::Other) return false;
    if (old.kind == PathKind::Regular && !old.writable) return false;
    r.replacesOld = old.kind == PathKind::Regular;
    r.device = old.device;
    r.inode = old.inode;
    // Two final names leading to one file would have the second overwrite the first.
    for (std::size_t i = 0; i < set.count; ++i) {
        const Replacement& other = set.files[i];
        if (std::strcmp(other.target.data(), r.target.data()) == 0) return false;
        if (r.replacesOld && other.replacesOld && sameFile(old, other.device, other.inode)) {
            return false;
        }
    }

    if (!createFileBeside(file, r.target.data(), r.fresh)) return false;
    ++set.count; // from here on the new file is the set's to remove
    if (r.replacesOld && !setFileMode(file, old.mode)) {
        closeFile(file);
        return false;
    }
    return true;
}

CommitResult commitReplacements(ReplacementSet& set, const char* removal) {
    // Last file first. An update only appends, so the full volumes before the old last one come
    // back byte for byte, and a run stopped between two renames leaves a series that loads as
    // the old archive (its last volume is not full, or the next new one is not there yet) or as
    // the new one (from its old last volume on, everything is new).
    for (std::size_t i = set.count; i-- > 0;) {
        Replacement& r = set.files[i];
        // The last rename either happens or changes nothing, so only the files renamed before
        // it need a way back, unless a removal still follows that may fail.
        if (r.replacesOld && (i > 0 || removal != nullptr)) {
            if (!keepFileBeside(r.target.data(), r.kept, r.oldMovedAway)) {
                undoReplacements(set);
                return {CommitOutcome::FileFailed, i};
            }
            r.keptOld = true;
        }
        if (!renameFile(r.fresh.data(), r.target.data())) {
            undoReplacements(set);
            return {CommitOutcome::FileFailed, i};
        }
        r.installed = true;
    }
    // A file that stays where it should have gone would be found instead of the new ones.
    if (removal != nullptr && pathExists(removal) && !isReplacementTarget(set, removal) &&
        !deleteFile(removal)) {
        undoReplacements(set);
        return {CommitOutcome::RemovalFailed};
    }
    for (std::size_t i = 0; i < set.count; ++i) {
        Replacement& r = set.files[i];
        if (r.keptOld) deleteFile(r.kept.data());
        syncDirectoryOf(r.target.data());
    }
    return {CommitOutcome::Committed};
}

void discardReplacements(ReplacementSet& set) {
    for (std::size_t i = 0; i < set.count; ++i) deleteFile(set.files[i].fresh.data());
    set.count = 0;
}

bool isReplacementTarget(const ReplacementSet& set, const char* path) {
    const PathInfo entry = inspectEntry(path);
    if (entry.kind != PathKind::Regular) return false;
    for (std::size_t i = 0; i < set.count; ++i) {
        const PathInfo written = inspectPath(set.files[i].target.data());
        if (written.kind == PathKind::Regular && sameFile(entry, written.device, written.inode)) {
            return true;
        }
    }
    return false;
}

} // namespace vorlak

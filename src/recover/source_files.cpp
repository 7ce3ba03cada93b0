#include "recover/source_files.h"

#include "platform/file_replace.h"
#include "platform/path.h"

namespace vorlak {

namespace {

void keepSafe(const char* path, ArchiveFiles& files) {
    // The name itself, and where a symbolic link there leads.
    for (const PathInfo& info : {inspectEntry(path), inspectPath(path)}) {
        if (files.identityCount < files.identities.size() && info.examined)
            files.identities[files.identityCount++] = info.identity;
    }
}

} // namespace

void findArchiveFiles(const VolumeSet& set, ArchiveFiles& files) {
    files = ArchiveFiles{};
    // By the place each file was found in, whatever order the walk read them in.
    for (std::size_t place = 0; place < set.count; ++place) {
        for (std::size_t k = 0; k < set.count; ++k) {
            const VolumeFile& file = set.files[k];
            if (file.place != place || (!file.present && !file.unreadable)) continue;
            keepSafe(file.label.data(), files);
            if (!file.behindEnd) copyPath(files.names[files.count++], file.label.data());
        }
    }
}

void findImageFiles(const char* first, std::span<const char* const> more,
                    std::span<const char* const> used, ArchiveFiles& files) {
    files = ArchiveFiles{};
    files.images = true;
    keepSafe(first, files);
    for (const char* image : more) keepSafe(image, files);
    for (const char* image : used) {
        if (files.count < files.names.size()) copyPath(files.names[files.count++], image);
    }
}

} // namespace vorlak

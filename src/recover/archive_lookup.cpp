#include "recover/archive_lookup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_name.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "platform/path.h"
#include "store/image_place.h"

namespace vorlak {

ArchiveLookup lookUpArchive(const char* typed) {
    ArchiveLookup lookup;
    // The name of the one-file form, B.$V, as the loader settles it.
    std::string single = typed;
    switch (classifyArchiveName(single.c_str(), single.size())) {
    case VolumeMode::None: single += ".$V"; break;
    case VolumeMode::Single: break;
    case VolumeMode::Multi: single.pop_back(); break;
    }
    if (single.size() + 1 > MaxPathLength) return lookup; // the loader reports that
    // Any file of the archive as typed, a later volume too (the first may be lost), keeps it.
    if (pathExists(single.c_str())) return lookup;
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (pathExists((single + digit).c_str())) return lookup;
    }

    // A disk image, alone or before "/NAME", is found in any case as a volume file is.
    std::size_t imageLength = 0;
    ImagePlace place;
    const char* inner = nullptr;
    if (isImageName(typed)) {
        imageLength = std::strlen(typed);
    } else if (splitImagePlace(typed, place, inner)) {
        imageLength = std::strlen(place.image.data());
    }
    if (imageLength > 0 && imageLength <= MaxPathLength) {
        const std::string image(typed, imageLength);
        PathBuffer found{};
        switch (findImageInAnyCase(image.c_str(), found, lookup.candidates)) {
        case CaseLookup::AsTyped: break;
        case CaseLookup::Found: {
            const std::string name = std::string(found.data()) + (typed + imageLength);
            if (name.size() > MaxPathLength) return lookup;
            lookup.outcome = LookupOutcome::Found;
            std::memcpy(lookup.name.data(), name.c_str(), name.size() + 1);
            return lookup;
        }
        case CaseLookup::Several: lookup.outcome = LookupOutcome::Several; return lookup;
        }
    }

    const std::size_t prefix = directoryPrefixLength(single.c_str());
    const std::string folder = single.substr(0, prefix);
    const std::string leaf = single.substr(prefix);
    if (leaf.empty()) return lookup;

    // The archives found, each by the name of its one-file form, and the files that showed them.
    std::string found; // the first archive found
    bool several = false;
    std::string shown;
    for (const char* volume : {"", "0"}) {
        const std::string pattern = folder + anyCasePattern(leaf + volume);
        DirSearch search;
        const char* name = nullptr;
        if (!searchFirst(search, pattern.c_str(), name)) continue;
        do {
            std::string archive = name;
            if (volume[0] != '\0') archive.pop_back();
            if (found.empty()) {
                found = archive;
            } else if (archive != found) {
                several = true;
            }
            shown += (shown.empty() ? "" : ", ") + folder + name; // each name is found once
        } while (searchNext(search, name));
        searchClose(search);
    }
    if (found.empty()) return lookup;
    if (several) {
        lookup.outcome = LookupOutcome::Several;
        std::snprintf(lookup.candidates.data(), lookup.candidates.size(), "%s", shown.c_str());
        return lookup;
    }
    const std::string name = folder + found;
    if (name.size() > MaxPathLength) return lookup;
    lookup.outcome = LookupOutcome::Found;
    std::memcpy(lookup.name.data(), name.c_str(), name.size() + 1);
    return lookup;
}

DisksLookup lookUpFurtherDisks(std::span<const char*> arguments, std::span<PathBuffer> found) {
    DisksLookup lookup;
    for (std::size_t i = 0; i < arguments.size() && i < found.size(); ++i) {
        if (!isImageName(arguments[i])) break;
        switch (findImageInAnyCase(arguments[i], found[i], lookup.candidates)) {
        case CaseLookup::AsTyped: break;
        case CaseLookup::Found:
            arguments[i] = found[i].data();
            lookup.outcome = LookupOutcome::Found;
            break;
        case CaseLookup::Several:
            lookup.outcome = LookupOutcome::Several;
            lookup.at = i;
            return lookup;
        }
    }
    return lookup;
}

} // namespace vorlak

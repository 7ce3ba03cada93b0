/*
 * Reads directories into compact name lists and matches patterns against them. listDirectory reads
 * a directory on first request and caches the result; matchListing then yields indexes, which
 * listingName turns into text. searchFirst, searchNext and searchClose wrap this for a single
 * pattern with a cache of its own. Names are kept as offsets into one text buffer, so the offsets
 * hold while it grows. sortListing has to run before a lookup without wildcards.
 */
#include "platform/dir_search.h"

#include <algorithm>
#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/system_calls.h"

namespace vorlak {

namespace {

// Whether name, in the open directory, is a regular file or a link to one; error gets the errno
// when that cannot be told. A name gone since the listing, or a link that leads nowhere, is
// simply no file.
bool isRegularFile(DIR* directory, const char* name, int& error) {
    struct stat info;
    error = 0;
    // Flag 0 follows symbolic links, and the name is resolved against the open directory, so no
    // full path has to be built.
    if (systemCalls().fstatat(::dirfd(directory), name, &info, 0) == 0) {
        return S_ISREG(info.st_mode);
    }
    if (errno != ENOENT) error = errno;
    return false;
}

void readDirectory(DirListing& listing, const std::string& path) {
    const SystemCalls& calls = systemCalls();
    DIR* directory = calls.opendir(path.empty() ? "." : path.c_str());
    // readable stays false and the lists stay empty; listDirectory keeps that result, so the
    // directory is not tried again.
    if (directory == nullptr) return;
    listing.readable = true;
    while (const dirent* entry = calls.readdir(directory)) {
        int error = 0;
        if (isRegularFile(directory, entry->d_name, error)) {
            addListingName(listing.files, entry->d_name);
        } else if (error != 0) {
            addListingName(listing.unexamined, entry->d_name);
            listing.unexaminedErrors.push_back(error);
        }
    }
    calls.closedir(directory);
    // Only byText is sorted here: names keeps its reading order, which unexaminedErrors shares
    // index by index.
    sortListing(listing.unexamined);
    // A directory delivers its names in strcmp order.
    NameListing& files = listing.files;
    sortListing(files);
    // Reorders the offsets so that delivery order is sorted order and byText becomes the identity.
    // Read as "b", "a", names is {0, 2} and byText {1, 0}; afterwards they are {2, 0} and {0, 1}.
    std::vector<std::uint32_t> sorted(files.byText.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i] = files.names[files.byText[i]];
        files.byText[i] = static_cast<std::uint32_t>(i);
    }
    files.names.swap(sorted);
}

} // namespace

void addListingName(NameListing& listing, std::string_view name) {
    listing.names.push_back(static_cast<std::uint32_t>(listing.text.size()));
    listing.text.insert(listing.text.end(), name.begin(), name.end());
    listing.text.push_back('\0');
}

void sortListing(NameListing& listing) {
    listing.byText.resize(listing.names.size());
    for (std::size_t i = 0; i < listing.byText.size(); ++i)
        listing.byText[i] = static_cast<std::uint32_t>(i);
    // Stability keeps equal names in delivery order, which the exact lookup in matchListing relies
    // on.
    std::stable_sort(listing.byText.begin(), listing.byText.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                         return std::strcmp(listingName(listing, a), listingName(listing, b)) < 0;
                     });
}

const char* listingName(const NameListing& listing, std::size_t index) {
    return listing.text.data() + listing.names[index];
}

bool hasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?[") != std::string_view::npos;
}

std::string anyCasePattern(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            pattern += '[';
            pattern += static_cast<char>(c | 0x20);
            pattern += static_cast<char>(c & ~0x20);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[') {
            // A one-character bracket makes a wildcard literal, since matchListing passes
            // FNM_NOESCAPE and a backslash would not escape it: "a*" becomes "[aA][*]".
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void matchListing(const NameListing& listing, const char* pattern,
                  std::vector<std::uint32_t>& matches, LeadingDot dot) {
    matches.clear();
    if (!hasWildcards(pattern)) {
        // Without wildcards a name matches only itself.
        const auto less = [&](std::uint32_t index, const char* text) {
            return std::strcmp(listingName(listing, index), text) < 0;
        };
        // byText must be sorted for this. For names b, a, b it is {1, 0, 2}, and the pattern "b"
        // gives matches 0 and 2.
        auto at = std::lower_bound(listing.byText.begin(), listing.byText.end(), pattern, less);
        for (; at != listing.byText.end() && std::strcmp(listingName(listing, *at), pattern) == 0;
             ++at)
            matches.push_back(*at);
        return; // equal names stand in delivery order already
    }
    const int flags = dot == LeadingDot::Hidden ? FNM_PERIOD | FNM_NOESCAPE : FNM_NOESCAPE;
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if (::fnmatch(pattern, listingName(listing, i), flags) == 0)
            matches.push_back(static_cast<std::uint32_t>(i));
    }
}

const DirListing& listDirectory(DirListings& listings, std::string_view directory) {
    auto found = listings.directories.find(directory);
    if (found != listings.directories.end()) return found->second;
    // The entry goes in first so that its key serves as the zero-terminated path. Map nodes do not
    // move, so the returned reference survives later insertions.
    auto [placed, added] = listings.directories.emplace(std::string(directory), DirListing{});
    readDirectory(placed->second, placed->first);
    return placed->second;
}

bool searchFirst(DirSearch& search, const char* pattern, const char*& name) {
    searchClose(search);
    const std::size_t prefix = directoryPrefixLength(pattern);
    const DirListing& directory = listDirectory(search.listing, std::string_view(pattern, prefix));
    search.files = &directory.files;
    matchListing(directory.files, pattern + prefix, search.matches);
    return searchNext(search, name);
}

bool searchNext(DirSearch& search, const char*& name) {
    if (search.next >= search.matches.size()) return false;
    name = listingName(*search.files, search.matches[search.next++]);
    return true;
}

void searchClose(DirSearch& search) {
    // files points into this map and delivered names into its text, so both end here; searchFirst
    // also comes through here, which makes a reused search read its directory anew.
    search.listing.directories.clear();
    search.matches.clear();
    search.files = nullptr;
    search.next = 0;
}

} // namespace vorlak

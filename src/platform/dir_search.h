// Directory search: the regular files whose names match the last component of a path pattern.
// Names are matched with fnmatch rules, case-sensitive, '\' taken literally; a leading '.' is
// matched only by a literal '.'. Only regular files are delivered (a symbolic link counts as
// what it points to), in strcmp order of their names. Wildcards in the directory part are
// not expanded. A name is delivered without the pattern's directory part: that is the first
// directoryPrefixLength(pattern) characters of the pattern.
//
// A run lists each directory once (DirListings) and serves every pattern from that listing: a
// name without wildcards is found by binary search, a pattern with them is matched against the
// sorted names. A NameListing is the same for any other set of names (a disk image's files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace vorlak {

// Names in the order they are delivered in, each also found by its text.
struct NameListing {
    std::vector<char> text;            // the names, each ended by a zero byte
    std::vector<std::uint32_t> names;  // where each name starts in text, in delivery order
    std::vector<std::uint32_t> byText; // indexes into names, in strcmp order (ties: delivery)
};

void addListingName(NameListing& listing, std::string_view name);

// Makes the names searchable; call after the last addListingName.
void sortListing(NameListing& listing);

[[nodiscard]] const char* listingName(const NameListing& listing, std::size_t index);

// True when pattern holds '*', '?' or '[', so that it may match more than its own text.
[[nodiscard]] bool hasWildcards(std::string_view pattern);

// A pattern that matches text with its ASCII letters in either case and every other character
// only as itself.
[[nodiscard]] std::string anyCasePattern(std::string_view text);

// Whether a wildcard matches a leading '.': not in a folder, where such names are hidden; in a
// disk image, which hides no file, it does.
enum class LeadingDot : std::uint8_t { Hidden, Matched };

// The indexes of the names that match pattern (rules above), in delivery order.
void matchListing(const NameListing& listing, const char* pattern,
                  std::vector<std::uint32_t>& matches, LeadingDot dot = LeadingDot::Hidden);

// The regular files of one directory, in strcmp order; not readable when it could not be
// opened (nothing matches then). The entries that could not be examined are listed apart, each
// with the errno of the look that failed, so that a run can say it leaves them out.
struct DirListing {
    bool readable = false;
    NameListing files;
    NameListing unexamined;
    std::vector<int> unexaminedErrors; // by index into unexamined.names
};

// The directories a run has listed, by their path as typed ("" for the current one).
struct DirListings {
    std::map<std::string, DirListing, std::less<>> directories;
};

// The listing of directory (a path, with or without its final '/'), read on first use.
[[nodiscard]] const DirListing& listDirectory(DirListings& listings, std::string_view directory);

// A search of one pattern, outside a run's listings: a directory read for one pattern.
struct DirSearch {
    DirListings listing;
    std::vector<std::uint32_t> matches;
    const NameListing* files = nullptr;
    std::size_t next = 0; // index into matches of the next name to deliver
};

// Starts a search for pattern and delivers its first name. False when the directory cannot be
// read or nothing matches; there is nothing to close then.
[[nodiscard]] bool searchFirst(DirSearch& search, const char* pattern, const char*& name);

// Delivers the next name; false when there is none. The name stays valid until the search is
// closed.
[[nodiscard]] bool searchNext(DirSearch& search, const char*& name);

// Ends the search and forgets its names.
void searchClose(DirSearch& search);

} // namespace vorlak

// Directory search: the regular files whose names match the last component of a path pattern.
// Names are matched with fnmatch rules, case-sensitive, '\' taken literally; a leading '.' is
// matched only by a literal '.'. Only regular files are delivered (a symbolic link counts as
// what it points to), in strcmp order of their names. Wildcards in the directory part are
// not expanded. A name is delivered without the pattern's directory part: that is the first
// directoryPrefixLength(pattern) characters of the pattern.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/path.h"

namespace vorlak {

struct DirSearch {
    std::vector<std::string> names; // matching names, sorted
    std::size_t next = 0;           // index of the next name to deliver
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

// Archives made byte by byte for the fault tests: stored entries and the volumes that hold them,
// as vorlak writes them.
#pragma once

#include <string>
#include <vector>

#include "support/archive_view.h" // archiveFiles, volumeFile, entryBytes
#include "support/e2e.h"

namespace vorlak::test {

// A stored entry: the TR-DOS fields of a plain piece named name8 (type 'C'), then data.
std::string storedEntry(const std::string& name8, const std::string& data);

// Stored entries of noise, each at most 65280 bytes, exactly size bytes in all (size 0 or at
// least 22).
std::string storedEntriesOfSize(std::size_t size, unsigned seed);

// The names in which two sets of files differ ("" when they are the same), for short messages.
std::string differences(const FileMap& actual, const FileMap& expected);

// Files whose names start with ".vorlak-": temporary files a run must never leave behind.
std::vector<std::string> leftovers(const FileMap& files);

} // namespace vorlak::test

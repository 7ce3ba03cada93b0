// The temporary files a run of vorlak must never leave behind.
#pragma once

#include <string>
#include <vector>

#include "support/e2e.h"

namespace vorlak::test {

// Files whose names start with ".vorlak-", but for a directory's lock file, which is kept.
std::vector<std::string> leftovers(const FileMap& files);

} // namespace vorlak::test

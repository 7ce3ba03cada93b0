#include "platform/dir_search.h"

#include <algorithm>
#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/system_calls.h"

namespace vorlak {

namespace {

// True when name, in the open directory, is a regular file or a link to one.
bool isRegularFile(DIR* directory, const char* name) {
    struct stat info;
    return systemCalls().fstatat(::dirfd(directory), name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool searchFirst(DirSearch& search, const char* pattern, const char*& name) {
    const SystemCalls& calls = systemCalls();
    searchClose(search);
    const std::size_t prefix = directoryPrefixLength(pattern);
    const std::string directoryPath = prefix == 0 ? std::string(".") : std::string(pattern, prefix);
    const char* namePattern = pattern + prefix;

    DIR* directory = calls.opendir(directoryPath.c_str());
    if (directory == nullptr) return false;
    while (const dirent* entry = calls.readdir(directory)) {
        if (::fnmatch(namePattern, entry->d_name, FNM_PERIOD | FNM_NOESCAPE) != 0) continue;
        if (!isRegularFile(directory, entry->d_name)) continue;
        search.names.emplace_back(entry->d_name);
    }
    calls.closedir(directory);

    std::sort(search.names.begin(), search.names.end(),
              [](const std::string& a, const std::string& b) {
                  return std::strcmp(a.c_str(), b.c_str()) < 0;
              });
    return searchNext(search, name);
}

bool searchNext(DirSearch& search, const char*& name) {
    if (search.next >= search.names.size()) return false;
    name = search.names[search.next++].c_str();
    return true;
}

void searchClose(DirSearch& search) {
    search.names.clear();
    search.next = 0;
}

} // namespace vorlak

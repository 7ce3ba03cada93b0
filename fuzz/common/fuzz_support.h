// What the fuzz targets share: failing loudly, a scratch directory for the files a target
// feeds to the program, and quiet standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vorlak::fuzz {

// A broken invariant is a finding: say which, then abort so libFuzzer keeps the input.
inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// A fresh directory for the whole process (under $TMPDIR, else /dev/shm, else /tmp), removed
// with its files at exit.
inline const std::string& scratchDirectory() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = base != nullptr && *base != '\0'  ? base
                              : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                : "/tmp";
        pattern += "/vorlak-fuzz-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return path;
}

// Writes n bytes as the file at path, replacing what stood there.
inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t n) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    require(fd >= 0, "create scratch file");
    require(n == 0 || ::write(fd, data, n) == static_cast<ssize_t>(n), "write scratch file");
    ::close(fd);
}

// The program's console output goes to /dev/null: it is not what a target checks, and
// printing it would only slow the fuzzer down (libFuzzer reports on stderr).
inline void silenceStdout() {
    const int fd = ::open("/dev/null", O_WRONLY);
    require(fd >= 0 && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO, "silence stdout");
    ::close(fd);
}

// How many descriptors the process has open: a run must end with as many as it began with.
inline int openDescriptors() {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++n;
        ::closedir(dir);
    }
    return n;
}

} // namespace vorlak::fuzz

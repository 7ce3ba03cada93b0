/*
 * Builds a hidden sibling name from the directory part of a path and a hash of process id, attempt
 * number and clock, then creates a file under that name. The creating loop asks for another name
 * while the current one is taken and gives up on other failures. The caller's buffer is rewritten
 * at each attempt, so after success it holds the name of the file that was opened.
 */
#include "platform/side_name.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vorlak {

namespace {

// A 64-bit mix (splitmix64 finaliser) so that neighbouring inputs give unrelated names.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

} // namespace

bool makeSideName(const char* path, unsigned attempt, std::span<char> name) {
    static constexpr char Prefix[] = ".vorlak-";
    static constexpr std::size_t PrefixLength = sizeof Prefix - 1;
    static constexpr std::size_t Digits = 12;
    static constexpr char Hex[] = "0123456789abcdef";

    const char* slash = std::strrchr(path, '/');
    const std::size_t directoryLength =
        slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
    // The last 1 is for the closing zero: for "a/b" the directory part is 2 bytes, so name needs 2
    // + 8 + 12 + 1 = 23.
    if (directoryLength + PrefixLength + Digits + 1 > name.size()) return false;

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The process id fills the upper half and attempt the lower, so the two cannot cancel each
    // other in the xor.
    std::uint64_t seed = mix((static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt);
    seed = mix(seed ^ static_cast<std::uint64_t>(now.tv_sec) * 1000000007u ^
               static_cast<std::uint64_t>(now.tv_nsec));

    char* out = name.data();
    std::memcpy(out, path, directoryLength);
    out += directoryLength;
    std::memcpy(out, Prefix, PrefixLength);
    out += PrefixLength;
    // Takes 4 bits a digit from the low end, so the name shows the lower 48 bits of seed.
    for (std::size_t i = 0; i < Digits; ++i, seed >>= 4) *out++ = Hex[seed & 15u];
    *out = '\0';
    return true;
}

bool createSideFile(int directoryFd, const char* path, int access, File& file,
                    std::span<char> name) {
    file.fd = -1;
    for (unsigned attempt = 0; attempt < SideNameAttempts; ++attempt) {
        if (!makeSideName(path, attempt, name)) return false;
        int fd;
        do {
            fd = ::openat(directoryFd, name.data(),
                          access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            file.fd = fd;
            return true;
        }
        // Only a taken name is worth another try; a missing directory or a refused permission
        // would not change with the name.
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace vorlak

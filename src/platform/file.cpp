#include "platform/file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_calls.h"

namespace vorlak {

namespace {

// Moves n bytes with transfer(at, count), a read or a write, repeating it after a short one;
// returns how many bytes moved before the end of the file or an error.
template <typename Byte, typename Transfer>
std::size_t transferAll(Byte* bytes, std::size_t n, Transfer transfer) {
    std::size_t total = 0;
    while (total < n) {
        const ssize_t moved = retryInterrupted([&] { return transfer(bytes + total, n - total); });
        if (moved <= 0) break;
        total += static_cast<std::size_t>(moved);
    }
    return total;
}

} // namespace

bool pathExists(const char* path) {
    struct stat info;
    if (systemCalls().lstat(path, &info) == 0) return true;
    // Only these say that nothing stands there. Any other failure (an I/O error, no permission
    // to look, no memory) says nothing about the path, and taking it for a free name would let
    // a new archive replace one that is there.
    return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

bool openForReading(File& file, const char* path) {
    const SystemCalls& calls = systemCalls();
    file.fd = -1;
    // O_NONBLOCK keeps a FIFO from stalling the open; the type check below refuses it anyway.
    const int fd = retryInterrupted(
        [&] { return calls.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0); });
    if (fd < 0) return false;
    struct stat info;
    if (calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        calls.close(fd);
        return false;
    }
    const int flags = calls.fcntl(fd, F_GETFL, 0);
    if (flags < 0 || calls.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        calls.close(fd);
        return false;
    }
    file.fd = fd;
    return true;
}

bool fileSize(const File& file, std::uint64_t& size) {
    struct stat info;
    if (file.fd < 0 || systemCalls().fstat(file.fd, &info) != 0 || info.st_size < 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::size_t readBytes(File& file, void* destination, std::size_t n) {
    return transferAll(static_cast<unsigned char*>(destination), n,
                       [&](unsigned char* at, std::size_t count) {
                           return systemCalls().read(file.fd, at, count);
                       });
}

namespace {

// Opens path, reads all of it into the buffer room(size, buffer) sets, of at least size bytes,
// and closes it; when room returns false the file is too long (TooLong, nothing read).
template <typename Room> WholeFile readWhole(const char* path, Room room) {
    WholeFile whole;
    File file;
    // Refusing a file that is no regular one, or one that ends early, sets no errno: 0 then.
    errno = 0;
    if (!openForReading(file, path)) {
        whole.error = errno;
        return whole;
    }
    std::uint8_t* buffer = nullptr;
    if (!fileSize(file, whole.size)) {
        whole.outcome = WholeRead::CantSize;
        whole.error = errno;
    } else if (!room(whole.size, buffer)) {
        whole.outcome = WholeRead::TooLong;
    } else {
        const auto n = static_cast<std::size_t>(whole.size);
        whole.outcome = readBytes(file, buffer, n) == n ? WholeRead::Read : WholeRead::CantRead;
        if (whole.outcome == WholeRead::CantRead) whole.error = errno;
    }
    closeFile(file);
    return whole;
}

} // namespace

WholeFile readWholeFile(const char* path, std::span<std::uint8_t> buffer) {
    return readWhole(path, [&](std::uint64_t size, std::uint8_t*& at) {
        at = buffer.data();
        return size <= buffer.size();
    });
}

WholeFile readWholeFile(const char* path, std::vector<std::uint8_t>& buffer,
                        std::uint64_t maxSize) {
    return readWhole(path, [&](std::uint64_t size, std::uint8_t*& at) {
        if (size > maxSize) return false;
        if (buffer.size() < size) buffer.resize(static_cast<std::size_t>(size));
        at = buffer.data();
        return true;
    });
}

bool rewindFile(File& file) {
    return file.fd >= 0 && systemCalls().lseek(file.fd, 0, SEEK_SET) == 0;
}

std::size_t writeBytes(File& file, const void* source, std::size_t n) {
    return transferAll(static_cast<const unsigned char*>(source), n,
                       [&](const unsigned char* at, std::size_t count) {
                           return systemCalls().write(file.fd, at, count);
                       });
}

bool deleteFile(const char* path) {
    return systemCalls().unlink(path) == 0;
}

void closeFile(File& file) {
    if (file.fd >= 0) systemCalls().close(file.fd);
    file.fd = -1;
}

} // namespace vorlak

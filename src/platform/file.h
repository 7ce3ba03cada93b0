// Files, as the rest of the program sees them: one small POSIX service per operation.
// A File is just a descriptor; every operation reports through its result, never by errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlak {

struct File {
    int fd = -1;
};

// True when something (a file, a directory, a dangling link) stands at path, and also when
// that cannot be told (the path could not be examined for another reason than its absence).
[[nodiscard]] bool pathExists(const char* path);

// Opens an existing regular file for reading. Directories, FIFOs, devices and sockets are
// refused without blocking; on failure the File stays closed.
[[nodiscard]] bool openForReading(File& file, const char* path);

// The size of an open file in bytes.
[[nodiscard]] bool fileSize(const File& file, std::uint64_t& size);

// Reads up to n bytes, looping over short reads and EINTR; returns how many arrived
// (fewer than n at the end of the file or after an error).
[[nodiscard]] std::size_t readBytes(File& file, void* destination, std::size_t n);

// How reading a whole file into a buffer went.
enum class WholeRead : std::uint8_t { Read, CantOpen, CantSize, TooLong, CantRead };

struct WholeFile {
    WholeRead outcome = WholeRead::CantOpen;
    std::uint64_t size = 0; // the file's size, once it is known (also when TooLong)
    int error = 0;          // CantOpen, CantSize, CantRead: the errno of the failing call, if any
};

// Opens path, reads all of it into buffer and closes it; a file larger than the buffer is
// TooLong and is not read.
[[nodiscard]] WholeFile readWholeFile(const char* path, std::span<std::uint8_t> buffer);

// The same into buffer, grown to the file's size when it is smaller (never shrunk, so one
// buffer serves a run); a file larger than maxSize is TooLong and is not read.
[[nodiscard]] WholeFile readWholeFile(const char* path, std::vector<std::uint8_t>& buffer,
                                      std::uint64_t maxSize);

// Sets the read position back to the first byte.
[[nodiscard]] bool rewindFile(File& file);

// Writes n bytes, looping over short writes and EINTR; returns how many were written.
[[nodiscard]] std::size_t writeBytes(File& file, const void* source, std::size_t n);

// Removes path; false when it could not be removed (also when it did not exist).
bool deleteFile(const char* path);

// Closes the file if it is open; closing a closed File does nothing.
void closeFile(File& file);

} // namespace vorlak

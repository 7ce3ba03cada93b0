// Archive files made by hand for the loader and writer tests, and the calls that run the
// loader and the writer on them with their console output captured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_loader.h"
#include "archive/archive_state.h"
#include "support/archive_view.h"
#include "support/e2e.h"

namespace vorlak::test {

constexpr std::size_t VolumeBytes = 65280;
constexpr std::size_t VolumeFileBytes = 17 + VolumeBytes;

// One entry: a 22-byte header whose packedSize is data.size(), then data.
std::string entryBytes(const std::string& data, char nameLetter = 'E');

// Exactly size bytes of entries (size 0 or at least 22), their sizes and data from seed.
std::string entriesOfSize(std::size_t size, std::uint32_t seed);

// A Hobeta file carrying content (1 to 65280 bytes) as one file of an archive: the mark VRK,
// the length, whole sectors with zero filler and a correct checksum.
std::string volumeFile(const std::string& name8, const std::string& content);

// The files the archive base (a relative path) has for content: base.$V when it is shorter
// than one volume, otherwise base.$V0, base.$V1, ... of 65280 bytes each.
FileMap archiveFiles(const std::string& base, const std::string& name8, const std::string& content);

// Sets the checksum of a Hobeta file (bytes 15, 16) from bytes 0 to 14, after a test changed them.
void resealHobeta(std::string& file);

struct LoadResult {
    OpenResult result{};
    std::unique_ptr<ArchiveState> archive;
    std::string out; // console output of openArchive

    std::string name() const { return archive->name.data(); }
    std::string content() const;
    std::string internalName() const;
};

// A fresh archive state with typed as its name, and the 65536-byte read buffer of a run.
std::unique_ptr<ArchiveState> freshArchive(const std::string& typed);

// Runs openArchive for the typed name on a fresh state (or on archive when given).
LoadResult loadArchive(const std::string& typed, std::unique_ptr<ArchiveState> archive = nullptr);

// Appends content to the image (it must fit), then runs writeArchive; returns its result and
// the console output.
struct WriteResult {
    int status = 0;
    std::string out;
};
WriteResult writeWith(ArchiveState& archive, const std::string& appended);

// Runs body in a forked child whose files may not grow beyond limit bytes (SIGXFSZ ignored, so
// a write past the limit fails or comes up short) and returns what the child printed and the
// value body returned (0..255).
WriteResult runWithFileSizeLimit(std::uint64_t limit, int (*body)(void*), void* context);

} // namespace vorlak::test

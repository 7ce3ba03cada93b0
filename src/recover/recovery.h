// Reading a damaged or incomplete archive as far as its bytes allow. Every volume file is
// checked (size, checksum, size field, length, mark) and kept when its data can be placed;
// the entries are then walked across the volumes as vorlak's loader walks them, and after a
// gap or damage the walk finds its way again at the next entry header whose fields are
// plausible and whose data decode to its CRC. Every problem becomes one line of text; entries
// whose bytes are not all there are recorded as lost, with the volume they were lost in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_image.h"
#include "archive/archive_state.h"
#include "archive/entry_fields.h"
#include "recover/volume_set.h"

namespace vorlak {

// NoWholeEntry comes first, so that a table of lost entries is all zero at start and takes no
// room in the program file.
enum class LostCause : std::uint8_t {
    NoWholeEntry,  // unnamed: bytes that hold no whole entry (the rest of a lost one, damage)
    MissingVolume, // named: its bytes continue into a volume that is missing or unusable
    ContentEnds,   // named: the volume's content ends inside it (cut short, or the last one)
    DamagedHeader, // named by what its header still says: the header is damaged, its bytes
                   // up to the next entry found are skipped
};

struct LostEntry {
    std::size_t before = 0; // the number of entries put into the image before it
    LostCause cause = LostCause::NoWholeEntry;
    EntryFields fields{};    // when named
    std::uint8_t volume = 0; // the volume it was lost in (MissingVolume: the missing one)
    std::uint32_t bytes = 0; // DamagedHeader, NoWholeEntry: how many bytes
};

constexpr std::size_t MaxProblems = 48;
constexpr std::size_t MaxLostEntries = 256;
using ProblemText = std::array<char, MaxPathLength + 128>;

struct RecoveryReport {
    // One line each, without "Warning: " and the newline, in the order found.
    std::array<ProblemText, MaxProblems> problems{};
    std::size_t problemCount = 0;
    std::size_t problemsLeftOut = 0; // found after the table was full
    std::array<LostEntry, MaxLostEntries> lost{};
    std::size_t lostCount = 0;
    std::size_t lostLeftOut = 0; // found after the table was full
    std::size_t namedLost = 0;
    // Something is wrong beyond a full last volume without a successor (which may be the
    // archive's true end).
    bool damaged = false;
    bool volume0Named = false; // volume 0 (or the one file) had the mark: name is its name
    InternalName name{};
    std::size_t entries = 0; // entries put into the image, damaged ones included
};

// Forgets every problem and loss.
void clearRecoveryReport(RecoveryReport& report);

// Adds one problem line (printf-style, without "Warning: " and the newline) and marks the
// archive damaged: while the files are gathered, and in the walk.
[[gnu::format(printf, 2, 3)]] void reportProblem(RecoveryReport& report, const char* format, ...);

// Adds a line that marks nothing damaged: what may be the archive's true end (a file behind
// the volume that ends the content, a full last volume with no successor).
[[gnu::format(printf, 2, 3)]] void reportNote(RecoveryReport& report, const char* format, ...);

// Checks the files of set, walks their entries (putting the files of a series back in order
// when they are found out of order) and appends every entry found to image (whose
// append position the caller has set), damaged ones included so that they are reported by
// name; adds to report (which the caller has cleared) what was wrong. scratch (MaxEntrySize bytes)
// receives decoded data.
void recoverArchive(VolumeSet& set, ArchiveImage& image, RecoveryReport& report,
                    std::span<std::uint8_t> scratch);

} // namespace vorlak

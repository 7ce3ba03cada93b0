// Reading a damaged or incomplete archive as far as its bytes allow. Every volume file is
// checked (size, checksum, size field, length, mark) and kept when its data can be placed;
// the entries are then walked across the volumes as vorlak's loader walks them, and after a
// gap or damage the walk finds its way again at the next entry header whose fields are
// plausible and whose data decode to its CRC. Every problem is recorded as what it is and what
// it concerns (the program words it); entries whose bytes are not all there are recorded as
// lost, with the volume they were lost in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive_image.h"
#include "archive/archive_state.h"
#include "archive/entry_fields.h"
#include "image/image_reader.h"
#include "recover/entry_decode.h"
#include "recover/volume_set.h"
#include "store/image_file.h"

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

// What was wrong. file is the file a problem concerns (a volume file, or a disk image), other
// a second one, n the numbers it gives, entry the entry it names.
enum class ProblemKind : std::uint8_t {
    // The checks of a volume file
    Unreadable,     // the file can't be read
    TooShort,       // n[0]: its size, too short for a volume
    HeaderChecksum, // n[0] stored, n[1] computed
    SizeField,      // n[0] the size field, no whole number of sectors; n[1] the sectors read
    BytesAfterData, // n[0] bytes after the last sector, ignored
    CutShort,       // n[0] of n[1] data bytes present
    LengthField,    // n[0] the length field, which does not fit n[1] sectors
    NoMark,         // n[0] the volume number (0: the mark of volume 0 is wanted)
    // The walk
    DamagedHeader,       // entry, its header at offset n[0] of file damaged; n[1] bytes skipped
    BytesSkipped,        // n[0] bytes at offset n[1] of file hold no whole entry
    ContinuesIntoVolume, // entry runs on into volume n[0], whose state n[1] (a NextVolume) says
    ContentEndsInside,   // entry: the content of file ends inside it
    VolumeMissing,       // volume n[0] (file) is missing
    VolumesMissing,      // volumes n[0] (file) to n[1] (other) are missing
    FilesBehind,         // a note: file ends the archive (length n[0]); other and later not read
    LengthRunsOn,        // file's length field n[0], yet entry (an entry header when n[1] is 0)
                         // runs on past it: read as a full volume
    OutOfOrder,          // file follows other: the volumes are out of order
    TooManyEntries,      // the rest is left out
    EntryInside,         // entry is damaged: an entry found at offset n[0] of file lies inside
    FullLastVolume,      // a note: file is full, possibly incomplete: no volume n[0] found
    SearchCut,           // n[0] bytes at offset n[1] of file were searched for entries in part
                         // only: too many plausible headers in them led nowhere
    // Disk images
    ImageChecksum,    // file (an image) has a bad checksum, as check says; its catalogue is used
    DiskLost,         // file can't be read (reason): its volumes are lost
    DiskLostNumbered, // the same, its volumes counted as volume n[0]
    BeginsLater,      // file begins with later volumes of a series: volume 0 is missing
    PastVolume9,      // file: volumes past volume 9 not read
    NoVolumeOfSeries, // file holds no volume of the archive other (empty: of the series)
};

// Why a disk image given could not be used.
enum class ImageTroubleKind : std::uint8_t {
    Unnamed,     // nothing more to say
    NoImageFile, // no regular file stands there
    Load,        // load says why: a read that failed, or a catalogue that is unusable
};

// All zero when nothing is said, so that a table of problems takes no room in the program file.
struct ImageTrouble {
    ImageTroubleKind kind = ImageTroubleKind::Unnamed;
    ImageLoad load{.read = WholeRead::Read, .error = 0, .check = {}};
};

// The state of the volume an entry runs on into (ContinuesIntoVolume).
enum class NextVolume : std::uint8_t { Unusable, Unreadable, Missing, NotFound };

struct Problem {
    ProblemKind kind = ProblemKind::Unreadable;
    std::array<std::uint64_t, 2> n{};
    PathBuffer file{};
    PathBuffer other{};
    EntryFields entry{};
    ImageCheck check{};   // ImageChecksum
    ImageTrouble trouble; // DiskLost, DiskLostNumbered: why the disk can't be read
};

constexpr std::size_t MaxProblems = 48;
// The most entries an image can hold: each has at least its header.
constexpr std::size_t MaxImageEntries = ArchiveCapacity / EntryHeaderSize;
constexpr std::size_t MaxLostEntries = 256;

struct RecoveryReport {
    // In the order found.
    std::array<Problem, MaxProblems> problems{};
    Problem overflow{}; // where a problem found after the table was full is put, and dropped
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
    // Volumes missing between files that are there: the entries wholly inside them are lost
    // without a trace.
    std::size_t missingVolumes = 0;
    // By entry index, what the walk learnt of the entries' data. It decodes an entry only where
    // the way on depends on it (an entry that runs into a later volume, or one followed by
    // neither the end of its run nor a plausible header), so that a sound archive is walked
    // without decoding and each entry is decoded once, by the command that needs it.
    std::array<EntryLearnt, MaxImageEntries> learnt{};
};

// Forgets every problem and loss.
void clearRecoveryReport(RecoveryReport& report);

// Adds a problem of kind concerning file (when not null), with the numbers n, and marks the
// archive damaged: while the files are gathered, and in the walk. The record returned takes
// the rest of what the problem concerns.
Problem& reportProblem(RecoveryReport& report, ProblemKind kind, const char* file,
                       std::array<std::uint64_t, 2> n = {});

// The same for what marks nothing damaged, as it may be the archive's true end (FilesBehind,
// FullLastVolume).
Problem& reportNote(RecoveryReport& report, ProblemKind kind, const char* file,
                    std::array<std::uint64_t, 2> n = {});

// Checks the files of set, walks their entries (putting the files of a series back in order
// when they are found out of order) and appends every entry found to image (whose
// append position the caller has set), damaged ones included so that they are reported by
// name; adds to report (which the caller has cleared) what was wrong. scratch (MaxEntrySize bytes)
// receives decoded data.
void recoverArchive(VolumeSet& set, ArchiveImage& image, RecoveryReport& report,
                    std::span<std::uint8_t> scratch);

} // namespace vorlak

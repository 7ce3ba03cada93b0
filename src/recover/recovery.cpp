#include "recover/recovery.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_mark.h"
#include "archive/entry_header.h"
#include "format/byte_order.h"
#include "format/crc32.h"
#include "platform/path.h"
#include "recover/entry_decode.h"

namespace vorlak {

namespace {

constexpr std::uint32_t Capacity = VolumeCapacity;

// A position no entry header has.
constexpr std::uint32_t NotDecoded = ~std::uint32_t{0};

// The content of the archive as the walk sees it: place k of the set holds avail[k] bytes of
// content from position k x 65280 on. A run of content goes on from one place into the next
// only when the first is full.
struct Walk {
    VolumeSet& set; // places may be swapped when the volumes are found out of order
    ArchiveImage& image;
    RecoveryReport& report;
    std::span<std::uint8_t> scratch;
    std::array<std::uint32_t, MaxVolumes> avail{};
    std::array<bool, MaxVolumes> lengthTrusted{}; // the length field gave the content's end
    // A volume whose length field fits and is below 65280, with all its data there: the last
    // one, unless an entry runs past its end into a later file.
    std::array<bool, MaxVolumes> endsContent{};
    std::array<std::uint32_t, MaxVolumes> dataSize{}; // the volume's data bytes, whole sectors
    std::array<std::uint32_t, MaxVolumes> present{};  // of them, how many the file has
    std::size_t lastFile = 0;                         // the last file of the set that is there
    bool endsFull = false; // the content ended at the end of a full volume with no file behind
    // The decoding a search may still do, in bytes (packed and unpacked) and the position up
    // to which the walk has earned it: every byte passed adds SearchCreditPerByte.
    std::int64_t searchBudget = 0;
    std::uint32_t creditedTo = 0;
    // The last entry decoded, while its bytes stay where they were decoded: at decodedAt
    // (NotDecoded for none).
    std::uint32_t decodedAt = NotDecoded;
    DecodedEntry decoded{};
};

// What a search for the next entry may decode: a bank to start with and a few bytes for every
// byte of content passed, so that no input, however many plausible headers it holds, costs
// more than a few decodings of its own size. Real damage meets few plausible headers that
// lead nowhere, and never comes near the bound.
constexpr std::int64_t SearchBank = 4 * std::int64_t{Capacity};
constexpr std::int64_t SearchCreditPerByte = 4;

Problem& addProblem(RecoveryReport& report, ProblemKind kind, const char* file,
                    std::array<std::uint64_t, 2> n) {
    Problem* problem = &report.overflow;
    if (report.problemCount == report.problems.size()) {
        ++report.problemsLeftOut;
    } else {
        problem = &report.problems[report.problemCount++];
    }
    *problem = Problem{};
    problem->kind = kind;
    problem->n = n;
    if (file != nullptr) copyPath(problem->file, file);
    return *problem;
}

const char* label(const Walk& walk, std::size_t k) {
    return walk.set.files[k].label.data();
}

// A later file of the series is there: this one must then be full.
bool followed(const VolumeSet& set, std::size_t k) {
    for (std::size_t j = k + 1; j < set.count; ++j) {
        if (set.files[j].present || set.files[j].unreadable) return true;
    }
    return false;
}

// Checks file k and settles how many of its content bytes the walk may use.
void checkVolume(Walk& walk, std::size_t k) {
    const VolumeFile& file = walk.set.files[k];
    RecoveryReport& report = walk.report;
    const char* name = label(walk, k);
    walk.avail[k] = 0;
    if (file.unreadable) {
        reportProblem(report, ProblemKind::Unreadable, name);
    } else if (!file.present) {
        return; // reported where the walk meets the gap
    } else if (file.headerBytes < HobetaHeaderSize || file.dataBytes < SectorSize) {
        reportProblem(report, ProblemKind::TooShort, name, {file.headerBytes + file.dataBytes});
    } else {
        const std::uint8_t* header = file.header.data();
        const unsigned stored = readLe16(header + HobetaField::Checksum);
        const unsigned computed = hobetaChecksum(header);
        if (stored != computed)
            reportProblem(report, ProblemKind::HeaderChecksum, name, {stored, computed});

        // The data size: the size field when it is a whole number of sectors, else what the
        // file has in whole sectors.
        const unsigned sizeField = readLe16(header + HobetaField::SizeLow);
        std::uint32_t dataSize = sizeField;
        if (sizeField == 0 || sizeField % SectorSize != 0 || sizeField > Capacity) {
            dataSize = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(file.dataBytes / SectorSize * SectorSize, Capacity));
            reportProblem(report, ProblemKind::SizeField, name, {sizeField, dataSize / 256u});
        } else if (file.dataBytes > dataSize) {
            const std::uint64_t extra = file.dataBytes - dataSize;
            reportProblem(report, ProblemKind::BytesAfterData, name, {extra});
        } else if (file.dataBytes < dataSize) {
            reportProblem(report, ProblemKind::CutShort, name, {file.dataBytes, dataSize});
        }
        const auto present =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(file.dataBytes, dataSize));

        const unsigned length = readLe16(header + HobetaField::Length);
        const bool fits = length > 0 && length <= dataSize && dataSize - length < SectorSize;
        std::uint32_t content = length;
        walk.lengthTrusted[k] = fits;
        walk.dataSize[k] = dataSize;
        walk.present[k] = present;
        if (!fits) {
            content = dataSize;
            reportProblem(report, ProblemKind::LengthField, name, {length, dataSize / 256u});
        }
        walk.endsContent[k] = fits && length < Capacity && present >= length;
        if (!hasArchiveMark(file.header, static_cast<unsigned>(k))) {
            reportProblem(report, ProblemKind::NoMark, name, {k});
        } else if (k == 0) {
            report.volume0Named = true;
            std::copy_n(header + HobetaField::Name, InternalNameSize, report.name.begin());
        }
        walk.avail[k] = std::min(content, present);
    }
}

// The end of the run of content that position p lies in; p itself when p holds no content.
std::uint32_t runEnd(const Walk& walk, std::uint32_t p) {
    std::size_t k = p / Capacity;
    if (k >= walk.set.count || p - k * Capacity >= walk.avail[k]) return p;
    std::uint32_t end = static_cast<std::uint32_t>(k * Capacity + walk.avail[k]);
    while (walk.avail[k] == Capacity && k + 1 < walk.set.count && walk.avail[k + 1] > 0) {
        ++k;
        end = static_cast<std::uint32_t>(k * Capacity + walk.avail[k]);
    }
    return end;
}

// Where the next run of content begins after a run that ended at p; 0 when none does.
std::uint32_t nextRun(const Walk& walk, std::uint32_t p) {
    for (std::size_t k = (p + Capacity - 1) / Capacity; k < walk.set.count; ++k) {
        if (walk.avail[k] > 0) return static_cast<std::uint32_t>(k * Capacity);
    }
    return 0;
}

const std::uint8_t* at(const Walk& walk, std::uint32_t p) {
    return walk.set.data.data() + p;
}

std::uint32_t fileOffset(std::uint32_t p) {
    return static_cast<std::uint32_t>(HobetaHeaderSize + p % Capacity);
}

// Fields an entry written by vorlak can have: a known method and mode, a stored size that is
// one of the sizes the TR-DOS fields allow, an imploded one smaller than the largest (the packer
// stores what imploding does not shrink), and for no data the CRC of no bytes (so a stretch of
// zeros is no run of empty entries).
bool plausible(const EntryFields& fields) {
    if (fields.flags > 1) return false;
    const SizeCandidates sizes = unpackedSizes(fields);
    switch (static_cast<EntryMethod>(fields.method)) {
    case EntryMethod::Stored:
        for (std::size_t i = 0; i < sizes.count; ++i) {
            if (fields.packedSize == sizes.sizes[i])
                return fields.packedSize > 0 || fields.crc == Crc32Start;
        }
        return false;
    case EntryMethod::Imploded:
        return fields.packedSize > 0 &&
               fields.packedSize <
                   *std::max_element(sizes.sizes.begin(), sizes.sizes.begin() + sizes.count);
    }
    return false;
}

bool decodesToCrc(Walk& walk, const EntryFields& fields, std::uint32_t p) {
    walk.decoded = decodeEntry(fields, at(walk, p + EntryHeaderSize), walk.scratch.data());
    walk.decodedAt = p;
    return walk.decoded.check == EntryCheck::Ok;
}

bool allZero(const Walk& walk, std::uint32_t from, std::uint32_t to) {
    return std::all_of(at(walk, from), at(walk, to), [](std::uint8_t b) { return b == 0; });
}

void lose(Walk& walk, const LostEntry& lost) {
    RecoveryReport& report = walk.report;
    report.damaged = true;
    if (lost.cause != LostCause::NoWholeEntry) ++report.namedLost;
    if (report.lostCount < report.lost.size()) {
        report.lost[report.lostCount++] = lost;
    } else {
        ++report.lostLeftOut;
    }
}

// Bytes that hold no whole entry; header, when they begin with an entry header that is
// damaged, names them.
void loseBytes(Walk& walk, std::uint32_t from, std::uint32_t to,
               const EntryFields* header = nullptr) {
    if (to <= from) return;
    const std::size_t k = from / Capacity;
    LostEntry lost{.before = walk.report.entries,
                   .cause = header != nullptr ? LostCause::DamagedHeader : LostCause::NoWholeEntry,
                   .volume = static_cast<std::uint8_t>(k),
                   .bytes = to - from};
    if (header != nullptr) {
        lost.fields = *header;
        reportProblem(walk.report, ProblemKind::DamagedHeader, label(walk, k),
                      {fileOffset(from), to - from})
            .entry = *header;
    } else {
        reportProblem(walk.report, ProblemKind::BytesSkipped, label(walk, k),
                      {to - from, fileOffset(from)});
    }
    lose(walk, lost);
}

// An entry whose header is there but whose data run past the end of the run at end.
void loseEntry(Walk& walk, const EntryFields& fields, std::uint32_t end) {
    const std::size_t next = end / Capacity;
    LostEntry lost{.before = walk.report.entries, .fields = fields};
    if (end % Capacity == 0 && walk.set.series && next < MaxVolumes) {
        lost.cause = LostCause::MissingVolume;
        lost.volume = static_cast<std::uint8_t>(next);
        const VolumeFile& file = walk.set.files[next];
        const NextVolume state = file.present               ? NextVolume::Unusable
                                 : file.unreadable          ? NextVolume::Unreadable
                                 : followed(walk.set, next) ? NextVolume::Missing
                                                            : NextVolume::NotFound;
        reportProblem(walk.report, ProblemKind::ContinuesIntoVolume, nullptr,
                      {next, static_cast<std::uint64_t>(state)})
            .entry = fields;
    } else {
        lost.cause = LostCause::ContentEnds;
        lost.volume = static_cast<std::uint8_t>((end - 1) / Capacity);
        reportProblem(walk.report, ProblemKind::ContentEndsInside, label(walk, lost.volume)).entry =
            fields;
    }
    lose(walk, lost);
}

// The entry at p lies whole before end, its fields are plausible and its data decode to its CRC.
bool soundBefore(Walk& walk, std::uint32_t p, std::uint32_t end) {
    if (end - p < EntryHeaderSize) return false;
    const EntryFields fields = readEntryFields(at(walk, p));
    return plausible(fields) && end - p - EntryHeaderSize >= fields.packedSize &&
           decodesToCrc(walk, fields, p);
}

// Adds the credit of the content passed up to p.
void earnCredit(Walk& walk, std::uint32_t p) {
    if (p <= walk.creditedTo) return;
    walk.searchBudget += SearchCreditPerByte * (p - walk.creditedTo);
    walk.creditedTo = p;
}

// What decoding an entry may cost: its packed bytes and every size it may have.
std::int64_t decodeCost(const EntryFields& fields) {
    const SizeCandidates sizes = unpackedSizes(fields);
    std::int64_t cost = fields.packedSize;
    for (std::size_t i = 0; i < sizes.count; ++i) cost += sizes.sizes[i];
    return cost;
}

// The first entry in [from, end) that is whole, plausible and confirmed by its CRC. Before one
// is decoded, what follows it must fit: the end of the run or another plausible header; one
// followed by neither (its successor may be what is damaged) is decoded only while the budget
// is more than half full. A header left untried for want of budget sets cut.
bool findEntry(Walk& walk, std::uint32_t from, std::uint32_t end, std::uint32_t& found, bool& cut) {
    for (std::uint32_t q = from; end - q >= EntryHeaderSize && q < end; ++q) {
        earnCredit(walk, q);
        const EntryFields fields = readEntryFields(at(walk, q));
        if (!plausible(fields) || end - q - EntryHeaderSize < fields.packedSize) continue;
        const auto next = static_cast<std::uint32_t>(q + EntryHeaderSize + fields.packedSize);
        const bool followed =
            end - next < EntryHeaderSize || plausible(readEntryFields(at(walk, next)));
        const std::int64_t floor = followed ? 0 : SearchBank / 2;
        if (walk.searchBudget <= floor) {
            cut = true;
            continue;
        }
        walk.searchBudget -= decodeCost(fields);
        if (decodesToCrc(walk, fields, q)) {
            found = q;
            return true;
        }
    }
    earnCredit(walk, end);
    return false;
}

// The same, reporting a search cut short.
bool findEntry(Walk& walk, std::uint32_t from, std::uint32_t end, std::uint32_t& found) {
    bool cut = false;
    const bool any = findEntry(walk, from, end, found, cut);
    if (cut) {
        const std::uint32_t to = any ? found : end;
        reportProblem(walk.report, ProblemKind::SearchCut, label(walk, from / Capacity),
                      {to - from, fileOffset(from)});
    }
    return any;
}

// Appends the entry at p, with what is known of its data.
bool append(Walk& walk, std::uint32_t p, std::uint32_t size) {
    if (walk.image.append(at(walk, p), size) != AppendResult::Appended) return false;
    EntryLearnt& learnt = walk.report.learnt[walk.report.entries++];
    learnt = walk.decodedAt == p ? EntryLearnt{true, walk.decoded} : EntryLearnt{};
    return true;
}

// Reports the volumes missing from volume first up to the next file there, in one line.
void reportGap(Walk& walk, std::size_t first) {
    const auto missing = [&](std::size_t k) {
        return k < walk.lastFile && !walk.set.files[k].present && !walk.set.files[k].unreadable;
    };
    while (missing(first) && walk.set.files[first].gapReported) {
        walk.report.damaged = true;
        ++walk.report.missingVolumes;
        ++first;
    }
    std::size_t last = first;
    while (missing(last + 1)) ++last;
    if (!missing(first)) return;
    walk.report.missingVolumes += last - first + 1;
    if (last == first) {
        reportProblem(walk.report, ProblemKind::VolumeMissing, label(walk, first), {first});
    } else {
        Problem& problem = reportProblem(walk.report, ProblemKind::VolumesMissing,
                                         label(walk, first), {first, last});
        copyPath(problem.other, label(walk, last));
    }
}

// At the end of a volume that ends the content: the files behind it are no part of the
// archive (an update stopped between two renames leaves such a file, and vorlak ignores it).
void noteFilesBehind(Walk& walk, std::size_t last) {
    bool noted = false;
    for (std::size_t k = last + 1; k < walk.set.count; ++k) {
        VolumeFile& file = walk.set.files[k];
        if (!file.present && !file.unreadable) continue;
        file.behindEnd = true;
        if (noted) continue;
        noted = true;
        Problem& problem =
            reportNote(walk.report, ProblemKind::FilesBehind, label(walk, last),
                       {readLe16(walk.set.files[last].header.data() + HobetaField::Length)});
        copyPath(problem.other, label(walk, k));
    }
}

// A volume whose length ends the content before its last sector, while an entry runs on past
// it and a later file is there: the length field was damaged, and the volume is read as full.
// entry is the entry that runs on, or null when what runs on is an entry header.
bool readAsFull(Walk& walk, std::uint32_t end, const EntryFields* entry) {
    const std::size_t k = (end - 1) / Capacity;
    if (!walk.endsContent[k] || end != k * Capacity + walk.avail[k] || !followed(walk.set, k) ||
        walk.dataSize[k] != Capacity || walk.present[k] != Capacity) {
        return false;
    }
    walk.endsContent[k] = false;
    Problem& problem = reportProblem(walk.report, ProblemKind::LengthRunsOn, label(walk, k),
                                     {walk.avail[k], entry != nullptr});
    if (entry != nullptr) problem.entry = *entry;
    walk.avail[k] = Capacity;
    return true;
}

// The entry at p is whole and its data decode to its CRC.
bool soundAt(Walk& walk, std::uint32_t p) {
    return soundBefore(walk, p, runEnd(walk, p));
}

void swapPlaces(Walk& walk, std::size_t a, std::size_t b) {
    walk.decodedAt = NotDecoded; // the bytes decoded may have moved
    std::swap(walk.set.files[a], walk.set.files[b]);
    std::swap_ranges(volumeData(walk.set, a), volumeData(walk.set, a) + Capacity,
                     volumeData(walk.set, b));
    std::swap(walk.avail[a], walk.avail[b]);
    std::swap(walk.lengthTrusted[a], walk.lengthTrusted[b]);
    std::swap(walk.endsContent[a], walk.endsContent[b]);
    std::swap(walk.dataSize[a], walk.dataSize[b]);
    std::swap(walk.present[a], walk.present[b]);
}

// The entry at p, claimed to end at claimedEnd, is not sound and runs from a full volume into
// the next one: when the volumes are out of order, a later one continues it. Each later file is
// tried in that place, and the first that makes the entry decode to its CRC is kept there.
// An entry header right at the start of a volume only counts when it is impossible (so a
// damaged first entry never moves a volume that is in its place).
bool reorderFor(Walk& walk, std::uint32_t p, std::uint32_t claimedEnd, bool impossibleHeader) {
    std::size_t m = p / Capacity + 1; // the volume the entry runs into
    if (claimedEnd <= m * Capacity) {
        if (!impossibleHeader || p % Capacity != 0) return false;
        m = p / Capacity; // the volume it should begin
    }
    if (m == 0 || m >= walk.lastFile || walk.avail[m] == 0) return false;
    for (std::size_t j = m + 1; j <= walk.lastFile; ++j) {
        if (walk.avail[j] == 0) continue;
        swapPlaces(walk, m, j);
        if (soundAt(walk, p)) {
            Problem& problem = reportProblem(walk.report, ProblemKind::OutOfOrder, label(walk, m));
            copyPath(problem.other, label(walk, m - 1));
            return true;
        }
        swapPlaces(walk, m, j);
    }
    return false;
}

// What a volume's header says of its place, when the header is sound (its checksum right and
// the archive mark there): volume 0 (the mark with the archive's own name) or a later one (the
// eight asterisks). A damaged header says nothing.
enum class HeaderPlace : std::uint8_t { Unknown, First, Later };

HeaderPlace headerPlace(const VolumeFile& file) {
    if (!file.present || file.headerBytes < HobetaHeaderSize ||
        readLe16(file.header.data() + HobetaField::Checksum) !=
            hobetaChecksum(file.header.data()) ||
        !hasArchiveMark(file.header, 0)) {
        return HeaderPlace::Unknown;
    }
    HobetaName name{};
    std::copy_n(file.header.begin() + HobetaField::Name, HobetaNameSize, name.begin());
    return isFollowerName(name) ? HeaderPlace::Later : HeaderPlace::First;
}

// Volume 0 is told apart by its header: when the file in its place has the sound header of a
// later volume and exactly one other file has volume 0's, the two change places before the
// walk. The order of the later volumes is found by what their entries decode to (reorderFor).
void placeFirstVolume(Walk& walk) {
    VolumeSet& set = walk.set;
    if (!set.series || headerPlace(set.files[0]) != HeaderPlace::Later) return;
    std::size_t found = 0;
    std::size_t heads = 0;
    for (std::size_t k = 1; k <= walk.lastFile; ++k) {
        if (headerPlace(set.files[k]) == HeaderPlace::First) {
            found = k;
            ++heads;
        }
    }
    if (heads != 1) return;
    swapPlaces(walk, 0, found);
    Problem& problem = reportProblem(walk.report, ProblemKind::OutOfOrder, label(walk, 1));
    copyPath(problem.other, label(walk, 0));
}

void walkEntries(Walk& walk) {
    std::uint32_t p = 0;
    bool searching = false;        // for an entry header, after a gap or damage
    std::uint32_t skippedFrom = 0; // searching: where the bytes no entry holds begin
    // searching after a damaged entry header in step with the entries: its fields
    bool headerDamaged = false;
    EntryFields damaged{};
    const auto skip = [&](std::uint32_t to) {
        loseBytes(walk, skippedFrom, to, headerDamaged ? &damaged : nullptr);
        headerDamaged = false;
    };
    for (;;) {
        const std::uint32_t end = runEnd(walk, p);
        if (p >= end) {
            if (searching) skip(p);
            // Where the run stopped: inside volume k, or at the end of a full volume k.
            const std::size_t k = p == 0 ? 0 : (p - 1) / Capacity;
            if (p > 0 && walk.endsContent[k] && p == k * Capacity + walk.avail[k]) {
                noteFilesBehind(walk, k);
                return;
            }
            const std::uint32_t next = nextRun(walk, p);
            reportGap(walk, p == 0 ? 0 : k + 1);
            if (next == 0) {
                walk.endsFull = p > 0 && p % Capacity == 0 && k == walk.lastFile;
                return;
            }
            p = skippedFrom = next;
            searching = true;
            continue;
        }
        if (searching) {
            std::uint32_t found = 0;
            if (!findEntry(walk, p, end, found)) {
                skip(end);
                p = skippedFrom = end;
                continue;
            }
            skip(found);
            p = found;
            searching = false;
        }
        // In step with the entries: the header at p is taken as it is, as vorlak's loader
        // takes it, unless its fields are impossible.
        const std::uint32_t last = (end - 1) / Capacity;
        if (!walk.lengthTrusted[last] && allZero(walk, p, end)) {
            p = end; // the filler of a last volume whose length field was wrong
            continue;
        }
        const bool headerWhole = end - p >= EntryHeaderSize;
        const EntryFields fields = headerWhole ? readEntryFields(at(walk, p)) : EntryFields{};
        if (!headerWhole && readAsFull(walk, end, nullptr)) continue;
        if ((!headerWhole || !plausible(fields)) &&
            reorderFor(walk, p, p + static_cast<std::uint32_t>(EntryHeaderSize), true)) {
            continue;
        }
        if (!headerWhole || !plausible(fields)) {
            // Right behind a whole entry, or at the start, a header was due here: it is
            // damaged, and still names its entry.
            headerDamaged = headerWhole;
            damaged = fields;
            searching = true;
            skippedFrom = p;
            p = headerWhole ? p + 1 : end;
            continue;
        }
        const auto dataEnd = static_cast<std::uint32_t>(p + EntryHeaderSize + fields.packedSize);
        if (dataEnd > end) {
            if (readAsFull(walk, end, &fields)) continue;
            if (reorderFor(walk, p, dataEnd, false)) continue;
            // Its size field may be what is damaged: an entry found inside the bytes it claims
            // shows that its header is.
            std::uint32_t found = 0;
            if (findEntry(walk, p + EntryHeaderSize, end, found)) {
                loseBytes(walk, p, found, &fields);
                p = found;
                continue;
            }
            loseEntry(walk, fields, end);
            p = end;
            continue;
        }
        // Whether the entry is sound matters only when it runs into a later volume (which may
        // be out of order) or when neither the run's end nor a plausible header follows it
        // (its size field may be what is damaged); otherwise the walk goes on behind it
        // either way, and the entry is decoded by the command that needs its data.
        const bool crosses = dataEnd > (p / Capacity + 1) * Capacity;
        const bool followed = dataEnd == end || (end - dataEnd >= EntryHeaderSize &&
                                                 plausible(readEntryFields(at(walk, dataEnd))));
        const bool known = walk.decodedAt == p;
        bool sound = known && walk.decoded.check == EntryCheck::Ok;
        if (!known && (crosses || !followed)) sound = decodesToCrc(walk, fields, p);
        const bool decoded = walk.decodedAt == p;
        if (decoded && !sound && reorderFor(walk, p, dataEnd, false)) continue;
        if (!append(walk, p, dataEnd - p)) {
            reportProblem(walk.report, ProblemKind::TooManyEntries, nullptr);
            return;
        }
        if (!decoded || sound || dataEnd == end) {
            p = dataEnd;
            continue;
        }
        // A damaged entry: go on behind it only when another entry seems to begin there;
        // otherwise its size field may be what was damaged, and the next entry is looked for
        // from its data on.
        if (end - dataEnd >= EntryHeaderSize && plausible(readEntryFields(at(walk, dataEnd)))) {
            p = dataEnd;
            continue;
        }
        std::uint32_t found = 0;
        if (findEntry(walk, p + EntryHeaderSize, end, found)) {
            if (found < dataEnd) {
                reportProblem(walk.report, ProblemKind::EntryInside, label(walk, found / Capacity),
                              {fileOffset(found)})
                    .entry = fields;
            }
            loseBytes(walk, dataEnd, found);
            p = found;
        } else {
            loseBytes(walk, dataEnd, end);
            p = end;
        }
    }
}

} // namespace

void clearRecoveryReport(RecoveryReport& report) {
    report.problemCount = report.problemsLeftOut = 0;
    std::fill_n(report.learnt.begin(), report.entries, EntryLearnt{});
    report.lostCount = report.lostLeftOut = report.namedLost = report.entries = 0;
    report.missingVolumes = 0;
    report.damaged = report.volume0Named = false;
}

Problem& reportProblem(RecoveryReport& report, ProblemKind kind, const char* file,
                       std::array<std::uint64_t, 2> n) {
    report.damaged = true;
    return addProblem(report, kind, file, n);
}

Problem& reportNote(RecoveryReport& report, ProblemKind kind, const char* file,
                    std::array<std::uint64_t, 2> n) {
    return addProblem(report, kind, file, n);
}

void recoverArchive(VolumeSet& set, ArchiveImage& image, RecoveryReport& report,
                    std::span<std::uint8_t> scratch) {
    Walk walk{set, image, report, scratch};
    walk.searchBudget = SearchBank;
    for (std::size_t k = 0; k < set.count; ++k) {
        if (set.files[k].present || set.files[k].unreadable) walk.lastFile = k;
    }
    const std::size_t lastFile = walk.lastFile;
    placeFirstVolume(walk);
    for (std::size_t k = 0; k <= lastFile; ++k) checkVolume(walk, k);
    walkEntries(walk);

    // A full last volume may be the archive's end or the last one left of a longer series.
    if (set.series && lastFile + 1 < MaxVolumes && walk.endsFull) {
        const bool reported = std::any_of(
            report.lost.begin(), report.lost.begin() + report.lostCount, [&](const LostEntry& l) {
                return l.cause == LostCause::MissingVolume && l.volume == lastFile + 1;
            });
        if (!reported) {
            reportNote(report, ProblemKind::FullLastVolume, label(walk, lastFile), {lastFile + 1});
        }
    }
}

} // namespace vorlak

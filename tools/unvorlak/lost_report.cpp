/*
 * Turns the lost records of a recovery report into text: lines among those of a test, notes under
 * a listing, and the warning for a pattern that fits a lost entry. The public functions walk the
 * same array of records and share the helpers that match names and word a cause. Only printLost
 * keeps a position between calls, in a variable of the caller, so that successive calls slot the
 * records in between the entries.
 */
#include "lost_report.h"

#include "pc_name.h"
#include "platform/console.h"
#include "wildcard.h"

namespace vorlak {

namespace {

// An empty list matches nothing, so a caller for whom no patterns means every name has to test for
// that first, as chosen does.
bool matchesAnyOf(std::span<const char* const> patterns, const char* name, bool ignoreCase) {
    for (const char* pattern : patterns) {
        if (matchesPattern(pattern, name, ignoreCase)) return true;
    }
    return false;
}

// Chosen as an entry is: by NAMES (every one without), and not left out by -x NAMES.
bool chosen(const NameChoice& choice, const char* name) {
    if (!choice.names.empty() && !matchesAnyOf(choice.names, name, choice.ignoreCase)) return false;
    return !matchesAnyOf(choice.excluded, name, choice.ignoreCase);
}

// NoWholeEntry is listed to complete the switch; the callers here handle such records apart and
// never ask for its text.
const char* why(LostCause cause) {
    switch (cause) {
    case LostCause::MissingVolume: return "missing";
    case LostCause::DamagedHeader: return "its header is damaged";
    case LostCause::ContentEnds:
    case LostCause::NoWholeEntry: break;
    }
    return "its content ends inside it";
}

// The lost records to show: named ones as chosen, unnamed stretches only without NAMES.
bool shown(const NameChoice& choice, const LostEntry& lost) {
    // A stretch without a name can't be held against a pattern, so -x NAMES don't hide it either.
    if (lost.cause == LostCause::NoWholeEntry) return choice.names.empty();
    return chosen(choice, hobetaFileName(lost.fields).data());
}

} // namespace

void printLost(const UnvorlakRun& run, std::size_t index, std::size_t& next, LostCount& count) {
    const RecoveryReport& report = run.recovery;
    // Stops at the first record whose before exceeds index, so this relies on ascending before
    // values. With 0, 2, 2 and index 1, next ends at 1; a later call with index 2 passes the other
    // two.
    for (; next < report.lostCount && report.lost[next].before <= index; ++next) {
        const LostEntry& lost = report.lost[next];
        // A record not chosen is passed for good: next moves on, but count stays as it was.
        if (!shown(run.choice, lost)) continue;
        const unsigned volume = lost.volume;
        if (lost.cause == LostCause::NoWholeEntry) {
            count.bytes += lost.bytes;
            consolePrint("    testing: %-18s lost in volume %u: %u bytes hold no whole entry\n",
                         "?", volume, static_cast<unsigned>(lost.bytes));
            continue;
        }
        ++count.entries;
        consolePrint("    testing: %-18s lost in volume %u (%s)\n",
                     hobetaFileName(lost.fields).data(), volume, why(lost.cause));
    }
}

void printLostNotes(const UnvorlakRun& run) {
    const RecoveryReport& report = run.recovery;
    for (std::size_t i = 0; i < report.lostCount; ++i) {
        const LostEntry& lost = report.lost[i];
        if (!shown(run.choice, lost)) continue;
        const unsigned volume = lost.volume;
        if (lost.cause == LostCause::NoWholeEntry) {
            consolePrint("Lost: %u bytes in volume %u that hold no whole entry\n",
                         static_cast<unsigned>(lost.bytes), volume);
        } else {
            consolePrint("Lost: %s in volume %u (%s)\n", hobetaFileName(lost.fields).data(), volume,
                         why(lost.cause));
        }
    }
    // This is a bare number with no records to match, so it is printed whatever names were chosen.
    if (report.lostLeftOut > 0) consolePrint("Lost: %zu more not shown\n", report.lostLeftOut);
}

bool matchesLost(const UnvorlakRun& run, const char* pattern, bool leftIn, bool warn) {
    const NameChoice& choice = run.choice;
    const RecoveryReport& report = run.recovery;
    const LostEntry* first = nullptr;
    std::size_t more = 0;
    // The walk goes on after the first match, because the warning also tells how many more there
    // are.
    for (std::size_t i = 0; i < report.lostCount; ++i) {
        const LostEntry& lost = report.lost[i];
        if (lost.cause == LostCause::NoWholeEntry) continue;
        const PcName name = hobetaFileName(lost.fields);
        if (!matchesPattern(pattern, name.data(), choice.ignoreCase)) continue;
        if (leftIn && matchesAnyOf(choice.excluded, name.data(), choice.ignoreCase)) continue;
        if (first == nullptr) {
            first = &lost;
        } else {
            ++more;
        }
    }
    if (first == nullptr) return false;
    if (!warn) return true;
    errorPrint("Warning: no entry left whole matches %s: %s was lost in volume %u (%s)", pattern,
               hobetaFileName(first->fields).data(), unsigned{first->volume}, why(first->cause));
    if (more > 0) errorPrint(", and %zu more", more);
    errorPrint("\n");
    return true;
}

} // namespace vorlak

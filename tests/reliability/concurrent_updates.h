// Updates of one archive by several real vorlak processes started at the same instant, and what
// is left afterwards: whether the archive still loads with every old entry, how many of the
// updates it holds, and whether a temporary file stayed behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorlak::test {

// One kind of meeting: the archive before, and what each writer adds.
struct MeetingKind {
    const char* name;
    std::size_t oldSize;            // bytes of stored entries in the archive before
    std::vector<std::size_t> added; // one writer each: the data size of the file it adds
    bool sameFile = false;          // every writer adds the one file (of added[0] bytes)
    int readers = 0;                // runs of unvorlak -p started with the writers
};

// The kinds every count is made for: two growing a one-file archive into a series, one growing
// it while the other keeps it one file, two adding the same file, two adding to a series, and
// three writers at once; and readers meeting a writer that grows the archive.
const std::vector<MeetingKind>& meetingKinds();

struct MeetingTally {
    int rounds = 0;
    int archivesLost = 0;    // the archive did not load, or lost an old entry
    int updatesLost = 0;     // updates that ended with status 0 and are not in the archive
    int updatesFailed = 0;   // updates that did not end with status 0
    int temporariesLeft = 0; // hidden temporary files found after a round
    int readsTorn = 0;       // reads that failed or gave neither the old nor the new archive
};

// Runs the kind `rounds` times, each round in a fresh directory.
MeetingTally runMeetings(const MeetingKind& kind, int rounds);

} // namespace vorlak::test

// Meets updates (and reads) of one archive by real processes started together, ROUNDS times for
// each kind of meeting (500 when not given), and prints what was lost:
//
//   concurrency_stress [ROUNDS]
//
// The programs are found as the tests find them ($VORLAK_BIN and $UNVORLAK_BIN name others).
#include <cstdio>
#include <cstdlib>

#include "reliability/concurrent_updates.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: concurrency_stress [ROUNDS]\n");
        return 2;
    }
    std::printf("%-14s %7s %14s %13s %14s %16s %11s\n", "meeting", "rounds", "archives lost",
                "updates lost", "updates failed", "temporaries left", "reads torn");
    int lost = 0;
    for (const vorlak::test::MeetingKind& kind : vorlak::test::meetingKinds()) {
        const vorlak::test::MeetingTally t = vorlak::test::runMeetings(kind, rounds);
        std::printf("%-14s %7d %14d %13d %14d %16d %11d\n", kind.name, t.rounds, t.archivesLost,
                    t.updatesLost, t.updatesFailed, t.temporariesLeft, t.readsTorn);
        std::fflush(stdout);
        lost += t.archivesLost + t.updatesLost + t.updatesFailed + t.temporariesLeft + t.readsTorn;
    }
    return lost == 0 ? 0 : 1;
}

// A few meetings of each kind as a regular test; concurrency_stress runs hundreds.
#include <gtest/gtest.h>

#include "reliability/concurrent_updates.h"

namespace vorlak::test {
namespace {

TEST(ConcurrentUpdates, EveryUpdateOfRunsThatMeetIsKept) {
    for (const MeetingKind& kind : meetingKinds()) {
        SCOPED_TRACE(kind.name);
        const MeetingTally t = runMeetings(kind, 10);
        EXPECT_EQ(t.archivesLost, 0);
        EXPECT_EQ(t.updatesLost, 0);
        EXPECT_EQ(t.updatesFailed, 0);
        EXPECT_EQ(t.temporariesLeft, 0);
        EXPECT_EQ(t.readsTorn, 0);
    }
}

} // namespace
} // namespace vorlak::test

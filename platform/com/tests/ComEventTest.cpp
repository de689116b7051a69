/*
 * Tests both reset modes of ComEvent and waking across threads. Each state is checked through Wait
 * and IsSet and also through the pollable descriptor, which reads as readable while the event is
 * set.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "ComEvent.h"

namespace {
bool Readable(const ComEvent& event) {
    // A zero timeout makes poll report the current state without blocking.
    pollfd fd{event.Descriptor(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}
}  // namespace

TEST(ComEvent, AutomaticResetReleasesOneWaitManualResetStaysSet) {
    ComEvent automatic(false, false), manual(true, false);
    EXPECT_FALSE(automatic.Wait(0));
    automatic.Set();
    automatic.Set();  // still one release
    EXPECT_TRUE(Readable(automatic));
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    EXPECT_FALSE(Readable(automatic));

    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(Readable(manual));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
    EXPECT_FALSE(Readable(manual));
}

TEST(ComEvent, WaitWakesWhenAnotherThreadSets) {
    ComEvent event(false, false);
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(INFINITE));
    setter.join();
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(ComEvent::FromHandle(event.Handle()), &event);
}

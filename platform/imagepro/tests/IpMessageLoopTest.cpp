// Timers and the message loop on the virtual clock: which procedure runs
// when, without waiting for real time.
#include <gtest/gtest.h>

#include <vector>

#include "IpMessageLoop.h"

namespace {

struct Tick {
    uintptr_t m_nId;
    uint32_t m_nTime;
};
// Record is a plain function pointer with no user data, so the ticks it sees are collected in this
// global. SetUp clears it for each test.
std::vector<Tick> g_Ticks;

void Record(void* /*window*/, uint32_t message, uintptr_t id, uint32_t time) {
    EXPECT_EQ(message, IP_WM_TIMER);
    g_Ticks.push_back({id, time});
}

// Runs the loop as a driver does until count ticks came or nothing can come.
void Pump(size_t count) {
    while (g_Ticks.size() < count) {
        IpMessage message;
        while (IpPeekMessage(&message, true)) {
            IpTranslateMessage(&message);
            IpDispatchMessage(&message);
        }
        // Without this check the pump would spin forever. IpWaitMessage returns false once nothing
        // could ever arrive, which ends the pump early, and the test then sees fewer ticks than it
        // asked for.
        if (g_Ticks.size() < count && !IpWaitMessage()) {
            return;
        }
    }
}

class IpMessageLoopTest : public testing::Test {
protected:
    void SetUp() override {
        IpUseVirtualClock(true);
        g_Ticks.clear();
        // Times are measured from this start, so the tests do not depend on where the virtual
        // clock stands.
        m_nStart = IpGetTickCount();
    }
    void TearDown() override { IpUseVirtualClock(false); }

    uint32_t m_nStart = 0;
    int m_nWindow = 0;
};

}  // namespace

// Setting a running timer again restarts it from now with the new period. After the tick at
// 120000, a period of 5000 gives the next tick at 125000.
TEST_F(IpMessageLoopTest, ATimerFiresEveryPeriodUntilKilledAndRestartsWhenSetAgain) {
    void* window = &m_nWindow;
    ASSERT_EQ(IpSetTimer(window, 4112, 60000, Record), 4112u);
    Pump(2);
    ASSERT_EQ(g_Ticks.size(), 2u);
    EXPECT_EQ(g_Ticks[0].m_nTime - m_nStart, 60000u);
    EXPECT_EQ(g_Ticks[1].m_nTime - m_nStart, 120000u);
    ASSERT_EQ(IpSetTimer(window, 4112, 5000, Record), 4112u);
    Pump(3);
    EXPECT_EQ(g_Ticks[2].m_nTime - m_nStart, 125000u);
    EXPECT_TRUE(IpKillTimer(window, 4112));
    EXPECT_FALSE(IpKillTimer(window, 4112));
    EXPECT_FALSE(IpWaitMessage());  // nothing left that could ever arrive
}

// Without a window, the 4112 that was passed is not used as the id. Passing the returned id again
// restarts that timer, so its one tick comes at 3000, not 2000.
TEST_F(IpMessageLoopTest, ATimerOfNoWindowIsKnownByTheIdentifierItWasGiven) {
    const uintptr_t id = IpSetTimer(nullptr, 4112, 2000, Record);
    ASSERT_NE(id, 0u);
    ASSERT_NE(id, 4112u);
    EXPECT_EQ(IpSetTimer(nullptr, id, 3000, Record), id);  // restarted, not a second one
    Pump(1);
    ASSERT_EQ(g_Ticks.size(), 1u);
    EXPECT_EQ(g_Ticks[0].m_nId, id);
    EXPECT_EQ(g_Ticks[0].m_nTime - m_nStart, 3000u);
    EXPECT_FALSE(IpKillTimer(nullptr, 4112));
    EXPECT_TRUE(IpKillTimer(nullptr, id));
}

// A tick already waiting in the queue (peeked without removing it) is dropped when its timer is
// killed. A period of 0 or no procedure sets no timer and returns 0.
TEST_F(IpMessageLoopTest, KillingATimerDropsItsWaitingMessage) {
    void* window = &m_nWindow;
    IpSetTimer(window, 7, 1000, Record);
    ASSERT_TRUE(IpWaitMessage());
    IpMessage message;
    ASSERT_TRUE(IpPeekMessage(&message, false));
    IpKillTimer(window, 7);
    EXPECT_FALSE(IpPeekMessage(&message, true));
    EXPECT_EQ(IpSetTimer(window, 8, 0, Record), 0u);
    EXPECT_EQ(IpSetTimer(window, 8, 10, nullptr), 0u);
}

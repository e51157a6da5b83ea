#include "scrobbling/ScrobbleSendSchedule.h"

#include "tests/support/ManualClockFixture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

// Sends that take `sendTakes` each; the first one asks for the next send
// `againAfter` from its start, as a failed send asks for its retry.
class SlowSends : public test::ManualClockTest {
protected:
    QCoro::Task<void> send(std::stop_token token)
    {
        starts.push_back(clock.now() - start);
        if (starts.size() == 1) {
            schedule.schedule(againAfter);
        }
        co_await clock.sleep(sendTakes, token);
    }

    const Clock::TimePoint start = clock.now();
    Clock::Duration sendTakes = 5s;
    Clock::Duration againAfter = 60s;
    std::vector<Clock::Duration> starts;
    QObject owner;
    ScrobbleSendSchedule schedule{owner, clock, [this](std::stop_token token) { return send(token); }};
};

TEST_F(SlowSends, ASendAskedForDuringASendIsDueFromWhenItWasAsked)
{
    schedule.schedule(0ms);
    advance(0ms);
    ASSERT_EQ(starts.size(), 1u);
    advance(5s); // the first send ends
    EXPECT_TRUE(schedule.isScheduled());
    advance(54s);
    EXPECT_EQ(starts.size(), 1u);
    advance(1s);
    ASSERT_EQ(starts.size(), 2u) << "not 60 s after the first send ended";
    EXPECT_EQ(starts[1], 60s);
}

TEST_F(SlowSends, ASendAskedForThatFellDueDuringTheSendFollowsItAtOnce)
{
    // The time went past the retry's due time before the event loop came
    // back to the schedule (a stalled loop, a test moving the clock on).
    sendTakes = 90s;
    schedule.schedule(0ms);
    advance(0ms);
    advance(90s);
    advance(0ms);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1], 90s);
}

} // namespace
} // namespace larkspin

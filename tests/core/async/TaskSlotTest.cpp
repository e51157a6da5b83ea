#include "core/async/ManualClock.h"
#include "core/async/TaskSlot.h"
#include "tests/support/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

// An owner in the shape every store takes: a long-lived poll held in a slot,
// which touches the owner after each wait only when not cancelled.
class Poller {
public:
    Poller(Clock& clock, std::shared_ptr<std::vector<std::string>> log) : clock_(clock), log_(std::move(log)) {}

    void start(std::string name)
    {
        slot_.replace([this, name](std::stop_token token) { return poll(name, token); });
    }
    void stop() { slot_.cancel(); }
    bool running() const { return slot_.isRunning(); }
    int polls = 0;

private:
    QCoro::Task<> poll(std::string name, std::stop_token token)
    {
        // Everything the coroutine needs after the owner is gone it keeps by value.
        auto log = log_;
        while (true) {
            co_await clock_.sleep(10ms, token);
            if (token.stop_requested()) {
                log->push_back(name + " stopped");
                co_return;
            }
            ++polls;
            log->push_back(name + " poll");
        }
    }

    Clock& clock_;
    std::shared_ptr<std::vector<std::string>> log_;
    TaskSlot slot_;
};

using TaskSlotTest = test::ManualClockTest;

TEST_F(TaskSlotTest, ReplaceCancelsTheOldTaskBeforeStartingTheNew)
{
    auto log = std::make_shared<std::vector<std::string>>();
    Poller poller(clock, log);
    poller.start("a");
    advance(10ms);
    poller.start("b");
    advance(20ms);
    EXPECT_EQ(*log, (std::vector<std::string>{"a poll", "a stopped", "b poll", "b poll"}));
    EXPECT_TRUE(poller.running());
    poller.stop();
    EXPECT_FALSE(poller.running());
    advance(50ms);
    EXPECT_EQ(poller.polls, 3);
}

TEST_F(TaskSlotTest, DestroyingTheOwnerWhileSuspendedStopsTheTaskSafely)
{
    auto log = std::make_shared<std::vector<std::string>>();
    {
        auto poller = std::make_unique<Poller>(clock, log);
        poller->start("a");
        advance(10ms);
    } // the poller and its slot are destroyed while the coroutine is suspended
    // Time passing afterwards must not resume anything that touches the owner
    // (under ASan a dangling resume would fail here).
    advance(100ms);
    EXPECT_EQ(*log, (std::vector<std::string>{"a poll", "a stopped"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

QCoro::Task<> finishesAtOnce(int& runs, std::stop_token)
{
    ++runs;
    co_return;
}

TEST(TaskSlot, ATaskThatFinishedIsNotRunning)
{
    TaskSlot slot;
    int runs = 0;
    slot.replace([&](std::stop_token t) { return finishesAtOnce(runs, t); });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(slot.isRunning());
}

} // namespace
} // namespace larkspin

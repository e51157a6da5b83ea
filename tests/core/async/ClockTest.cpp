/*
 * Checks one-shot timers and awaitable sleeps on a clock that moves only when a test tells it to,
 * then timers on the real Qt event loop. On the manual clock a test arms callbacks with after(),
 * moves time with advance() and looks at what the callbacks recorded, so it never waits for real
 * time. Two small coroutines turn the end of a sleep into values a test can compare. The system
 * clock tests need the Qt application object, because their callbacks arrive only while events are
 * processed.
 */
#include "core/async/ManualClock.h"
#include "core/async/SystemClock.h"

#include <QCoroTask>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

TEST(ManualClock, AdvanceRunsDueTimersInTimeOrderIncludingTimersAddedByTimers)
{
    ManualClock clock;
    std::vector<std::string> order;
    // Each handle stays in a variable for the whole test, because dropping a handle cancels its
    // timer.
    auto late = clock.after(30ms, [&] { order.push_back("30"); });
    Clock::TimerHandle nested;
    auto early = clock.after(10ms, [&] {
        order.push_back("10");
        // Due at 15 ms, before the 30 ms timer already queued.
        nested = clock.after(5ms, [&] { order.push_back("15"); });
    });
    // Timers due at the same instant run in the order they were armed, so "20a" must come before
    // "20b".
    auto tieA = clock.after(20ms, [&] { order.push_back("20a"); });
    auto tieB = clock.after(20ms, [&] { order.push_back("20b"); });
    auto beyond = clock.after(100ms, [&] { order.push_back("100"); });

    const auto start = clock.now();
    clock.advance(50ms);

    EXPECT_EQ(order, (std::vector<std::string>{"10", "15", "20a", "20b", "30"}));
    // The clock ends at the full 50 ms, not at 30 ms where the last due timer ran.
    EXPECT_EQ(clock.now() - start, 50ms);
    EXPECT_TRUE(beyond.isActive());
}

TEST(ManualClock, TimerSeesItsDueTimeAsNow)
{
    ManualClock clock;
    const auto start = clock.now();
    Clock::TimePoint seen;
    // advance(1s) stops at each due time on its way, so the callback reads 7 ms and not the end of
    // the step.
    auto t = clock.after(7ms, [&] { seen = clock.now(); });
    clock.advance(1s);
    EXPECT_EQ(seen - start, 7ms);
}

TEST(ManualClock, CancelledOrDroppedHandlesNeverFire)
{
    ManualClock clock;
    int fired = 0;
    auto cancelled = clock.after(1ms, [&] { ++fired; });
    cancelled.cancel();
    {
        auto dropped = clock.after(1ms, [&] { ++fired; });
    }
    // A timer cancelled by another timer due at the same time.
    Clock::TimerHandle victim;
    // Armed first, so it runs first in the tie at 2 ms. The victim is due at that same instant and
    // must still be skipped, so due timers may not be collected and then run without another look.
    auto killer = clock.after(2ms, [&] { victim.cancel(); });
    victim = clock.after(2ms, [&] { ++fired; });
    clock.advance(10ms);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClock, ReassigningAHandleCancelsTheOldTimer)
{
    ManualClock clock;
    int first = 0, second = 0;
    auto handle = clock.after(5ms, [&] { ++first; });
    // Assigning over a live handle cancels its timer. Both are due at 5 ms, so the single advance
    // below would count the first one too if it had survived.
    handle = clock.after(5ms, [&] { ++second; });
    clock.advance(5ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// Records true for a sleep that ran its full time and false for one that was stopped. The clock
// and the vector are held by reference, so both must outlive the coroutine.
QCoro::Task<> sleeper(Clock& clock, Clock::Duration d, std::stop_token token, std::vector<bool>& out)
{
    const bool completed = co_await clock.sleep(d, token);
    out.push_back(completed);
}

TEST(ClockSleep, ResumesWhenTheTimeHasPassed)
{
    ManualClock clock;
    std::vector<bool> out;
    std::stop_source stop;
    auto task = sleeper(clock, 100ms, stop.get_token(), out);
    clock.advance(99ms);
    EXPECT_TRUE(out.empty());
    clock.advance(1ms);
    EXPECT_EQ(out, std::vector<bool>{true});
}

TEST(ClockSleep, EndsEarlyWithoutErrorWhenStopped)
{
    ManualClock clock;
    std::vector<bool> out;
    std::stop_source stop;
    auto task = sleeper(clock, 1h, stop.get_token(), out);
    stop.request_stop();
    // The stop resumes the sleeper before request_stop() returns: the answer is there with no time
    // passed and no timer left behind.
    EXPECT_EQ(out, std::vector<bool>{false});
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(2h);
    EXPECT_EQ(out.size(), 1u);
}

TEST(ClockSleep, AnAlreadyStoppedTokenDoesNotSuspend)
{
    ManualClock clock;
    std::vector<bool> out;
    std::stop_source stop;
    stop.request_stop();
    // The coroutine runs at once up to its first suspension. A stopped token gives it none, so the
    // answer is recorded before this call returns.
    auto task = sleeper(clock, 1h, stop.get_token(), out);
    EXPECT_EQ(out, std::vector<bool>{false});
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

QCoro::Task<> loopingSleeper(Clock& clock, std::stop_token token, int& ticks)
{
    // The pattern of every polling loop: await, then check the token.
    while (!token.stop_requested()) {
        // The result is not used here; the check of the token below keeps a sleep that was cut
        // short from counting as a tick.
        co_await clock.sleep(10ms, token);
        if (token.stop_requested()) {
            co_return;
        }
        ++ticks;
    }
}

TEST(ClockSleep, LoopingSleepTicksAndStopsCleanly)
{
    ManualClock clock;
    int ticks = 0;
    std::stop_source stop;
    auto task = loopingSleeper(clock, stop.get_token(), ticks);
    // Ticks fall at 10, 20 and 30 ms; the fourth sleep, due at 40 ms, is still pending at 35 ms.
    clock.advance(35ms);
    EXPECT_EQ(ticks, 3);
    stop.request_stop();
    EXPECT_TRUE(task.isReady());
    clock.advance(100ms);
    EXPECT_EQ(ticks, 3);
}

TEST(SystemClock, TimerFiresOnTheEventLoopAndCanBeCancelled)
{
    SystemClock clock;
    int fired = 0;
    bool cancelledFired = false;
    auto cancelled = clock.after(1ms, [&] { cancelledFired = true; });
    cancelled.cancel();
    auto handle = clock.after(5ms, [&] { ++fired; });
    EXPECT_EQ(fired, 0); // never from inside after()
    QElapsedTimer elapsed;
    elapsed.start();
    // The limit of 5 seconds turns a timer that never fires into a failed check instead of a hang.
    while (fired == 0 && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // One more pass gives a wrong second firing the chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cancelledFired);
    EXPECT_FALSE(handle.isActive());
}

// A wait that arms the next from its own firing, as the views that step on
// screen do: each firing is one turn of the event loop, with nothing posted
// back to it (a timer deleted later would be one more turn every time).
TEST(SystemClock, AChainOfWaitsTakesOneTurnOfTheLoopEach)
{
    SystemClock clock;
    constexpr int kWaits = 20;
    int fired = 0;
    QEventLoop loop;
    Clock::TimerHandle next;
    // A std::function, because the callback has to call arm again by name. It assigns next while
    // the timer that next held is firing, so a handle must allow being replaced from its own
    // callback.
    std::function<void()> arm = [&] {
        next = clock.after(2ms, [&] {
            if (++fired < kWaits) {
                arm();
            } else {
                loop.quit();
            }
        });
    };
    // Anything already posted is not the chain's.
    QCoreApplication::processEvents();
    int turns = 0;
    // The dispatcher emits awake each time it comes back from waiting, which makes it a count of
    // loop turns.
    const auto counting = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                           [&turns] { ++turns; });
    arm();
    // Ends the loop if the chain breaks; the check on fired then fails.
    auto bound = clock.after(5s, [&] { loop.quit(); });
    loop.exec();
    QObject::disconnect(counting);
    ASSERT_EQ(fired, kWaits);
    // Twenty waits may take 22 turns. One extra turn for each wait would make about 40.
    EXPECT_LE(turns, kWaits + 2);
}

TEST(SystemClock, NowIsWallTimeInMilliseconds)
{
    SystemClock clock;
    const auto before = std::chrono::system_clock::now();
    const auto now = clock.now();
    EXPECT_LE(std::chrono::abs(now - std::chrono::time_point_cast<Clock::Duration>(before)), 1s);
}

} // namespace
} // namespace larkspin

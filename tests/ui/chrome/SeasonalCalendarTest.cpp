/*
 * Drives the calendar and the midnight watch with a clock moved by hand, so that days pass at once
 * and timers end at known times. Both objects take the clock and a function that returns the zone,
 * and SignalCount records how often they report a change. The clock is set up first and the
 * counter is connected before time moves, or an early signal would be missed.
 */
#include "ui/chrome/SeasonalCalendar.h"

#include "core/async/ManualClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

const QTimeZone calendarZone(3600); // UTC+01:00 all year

// Reads the date and time as wall-clock time in calendarZone and passes it on as milliseconds
// since the epoch: 18 December 00:00 here is 17 December 23:00 UTC.
Clock::TimePoint calendarInstant(int year, int month, int day, int h, int m, int s)
{
    const QDateTime local(QDate(year, month, day), QTime(h, m, s), calendarZone);
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

struct SignalCount {
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal)
    {
        // The lambda holds this, so a counter must stay where it was built and not be copied or
        // moved while the sender can still emit.
        QObject::connect(sender, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

} // namespace

TEST(SeasonalCalendar, TheSeasonChangesAtLocalMidnightWithoutAnyoneAsking)
{
    ManualClock clock(calendarInstant(2026, 12, 17, 23, 59, 0));
    SeasonalCalendar calendar(clock, [] { return calendarZone; });
    SignalCount changed(&calendar, &SeasonalCalendar::changed);
    EXPECT_EQ(calendar.season(), std::nullopt);

    // 23:59:00 plus 59 s is 23:59:59, still 17 December; the next second starts the season.
    clock.advance(59s);
    EXPECT_EQ(changed.count(), 0);
    clock.advance(1s);
    EXPECT_EQ(calendar.season(), SeasonalPolicy::Season::christmas);
    EXPECT_EQ(changed.count(), 1);

    // A midnight inside the season changes nothing; the next watch is set.
    clock.advance(24h);
    EXPECT_EQ(changed.count(), 1);
    // The clock stood at 19 December 00:00, so twelve more days end exactly on 31 December 00:00.
    clock.advance(12 * 24h);
    EXPECT_EQ(calendar.season(), SeasonalPolicy::Season::newYear);
    EXPECT_EQ(changed.count(), 2);
}

TEST(SeasonalCalendar, HalloweenWeekEndsAtLocalMidnight)
{
    ManualClock clock(calendarInstant(2026, 11, 7, 23, 0, 0));
    SeasonalCalendar calendar(clock, [] { return calendarZone; });
    EXPECT_TRUE(calendar.halloweenWeek());
    clock.advance(1h);
    EXPECT_FALSE(calendar.halloweenWeek());
}

TEST(NewYearMidnightWatch, SeesMidnightOnceAndNotAfterALongJump)
{
    {
        ManualClock clock(calendarInstant(2026, 12, 31, 23, 59, 45));
        NewYearMidnightWatch watch(clock, [] { return calendarZone; });
        SignalCount crossed(&watch, &NewYearMidnightWatch::crossed);
        watch.setActive(true);
        clock.advance(14s);
        EXPECT_EQ(crossed.count(), 0);
        clock.advance(1s); // 00:00:00
        EXPECT_EQ(crossed.count(), 1);
        clock.advance(10min);
        EXPECT_EQ(crossed.count(), 1);
    }
    {
        // The computer slept over midnight: the first look after it is
        // more than two minutes after the one before.
        ManualClock clock(calendarInstant(2026, 12, 31, 23, 59, 45));
        NewYearMidnightWatch watch(clock, [] { return calendarZone; });
        SignalCount crossed(&watch, &NewYearMidnightWatch::crossed);
        watch.setActive(true);
        // The jump from 23:59:45 to 00:04:45 is 300 s.
        clock.setNow(clock.now() + 5min);
        clock.advance(10min);
        EXPECT_EQ(crossed.count(), 0);
    }
}

TEST(NewYearMidnightWatch, StoppedLooksNoMoreAndRestartsFromNow)
{
    ManualClock clock(calendarInstant(2026, 12, 31, 23, 50, 0));
    NewYearMidnightWatch watch(clock, [] { return calendarZone; });
    SignalCount crossed(&watch, &NewYearMidnightWatch::crossed);
    watch.setActive(true);
    watch.setActive(false);
    // Stopping has to take the pending timer off the clock, not just ignore it when it ends.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Had the watch kept 23:50:00 as its last look, the step to 00:00:10 would be 610 s and would
    // not count as a crossing.
    clock.advance(9min + 55s);
    // Started again at 23:59:55: the first look at 00:00:10 sees midnight.
    watch.setActive(true);
    clock.advance(15s);
    EXPECT_EQ(crossed.count(), 1);
}

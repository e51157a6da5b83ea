/*
 * Turns the date rules of SeasonalPolicy into signals by waiting on the injected clock. The
 * calendar re-arms itself for the next local midnight at each reading, while the watch re-arms at
 * a fixed interval and compares each look with the one before. Both ask for the zone anew each
 * time, and their timer callbacks hold a QPointer, so one that runs after its object is gone does
 * nothing.
 */
#include "ui/chrome/SeasonalCalendar.h"

#include <QDateTime>
#include <QPointer>

namespace larkspin {

QTimeZone seasonalZone(const SeasonalZone& zone)
{
    return zone ? zone() : QTimeZone::systemTimeZone();
}

SeasonalCalendar::SeasonalCalendar(Clock& clock, SeasonalZone zone, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , zone_(std::move(zone))
{
    reread();
}

void SeasonalCalendar::reread()
{
    const QTimeZone zone = seasonalZone(zone_);
    const Clock::TimePoint now = clock_.now();
    const auto season = SeasonalPolicy::season(now, zone);
    const bool halloween = SeasonalPolicy::isHalloweenWeek(now, zone);

    // The next local midnight; a day that begins later than midnight (a
    // zone's clock change) still begins at its first valid instant.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), zone);
    const QDateTime next(local.date().addDays(1), QTime(0, 0), zone);
    // At 23:59:30 the wait is 30,000 ms. If the next day's start is not a valid time in the zone,
    // the date is read again in an hour.
    const qint64 wait = next.isValid() ? next.toMSecsSinceEpoch() - now.time_since_epoch().count() : 3'600'000;
    const QPointer<SeasonalCalendar> self(this);
    midnight_ = clock_.after(Clock::Duration(std::max<qint64>(wait, 1)), [self] {
        if (self) {
            self->reread();
        }
    });

    // The new values are stored before the signal, so a slot reads the new season; an unchanged
    // midnight stays silent.
    if (season != season_ || halloween != halloweenWeek_) {
        season_ = season;
        halloweenWeek_ = halloween;
        emit changed();
    }
}

NewYearMidnightWatch::NewYearMidnightWatch(Clock& clock, SeasonalZone zone, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , zone_(std::move(zone))
    , lastCheck_(clock.now())
{
}

void NewYearMidnightWatch::setActive(bool active)
{
    if (active == isActive()) {
        return;
    }
    if (!active) {
        tick_.cancel();
        return;
    }
    // Without this, the first look would compare with a time from before the pause and could
    // report a midnight that passed while inactive.
    lastCheck_ = clock_.now();
    schedule();
}

void NewYearMidnightWatch::schedule()
{
    const QPointer<NewYearMidnightWatch> self(this);
    tick_ = clock_.after(interval, [self] {
        if (self) {
            self->look();
        }
    });
}

void NewYearMidnightWatch::look()
{
    const Clock::TimePoint previous = lastCheck_;
    lastCheck_ = clock_.now();
    // Scheduled before the signal goes out, so a slot that calls setActive(false) cancels this
    // next look too.
    schedule();
    if (SeasonalPolicy::crossedNewYearMidnight(previous, lastCheck_, seasonalZone(zone_))) {
        emit crossed();
    }
}

} // namespace larkspin

/*
 * Holds the seasonal rules as functions without state: the caller passes the instant, the zone and
 * the settings. Dates are reduced to a month-and-day number in the given zone, so the same instant
 * can fall in different seasons in two zones. season() feeds plan(), which turns the season and
 * the surface into the set of decorations.
 */
#include "ui/chrome/SeasonalPolicy.h"

#include <QDateTime>

namespace larkspin::SeasonalPolicy {

namespace {

QDate localDate(Clock::TimePoint at, const QTimeZone& zone)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count(), zone);
    return local.isValid() ? local.date() : QDate();
}

// month × 100 + day: 2 January is 102, 31 December 1231; none for a date the
// zone cannot place.
std::optional<int> dayKey(Clock::TimePoint at, const QTimeZone& zone)
{
    const QDate date = localDate(at, zone);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date.month() * 100 + date.day();
}

} // namespace

QString toString(Season season)
{
    switch (season) {
    case Season::christmas:
        return QStringLiteral("christmas");
    case Season::newYear:
        return QStringLiteral("newYear");
    }
    return {};
}

std::optional<Season> season(Clock::TimePoint at, const QTimeZone& zone)
{
    const std::optional<int> key = dayKey(at, zone);
    if (!key) {
        return std::nullopt;
    }
    // 18 to 30 December, both included; the 31st already belongs to the new year.
    if (*key >= 1218 && *key <= 1230) {
        return Season::christmas;
    }
    // The span wraps around the year's end, so it needs an "or": 1231, 101 and 102 match, 103 does
    // not.
    if (*key == 1231 || *key < 103) {
        return Season::newYear;
    }
    return std::nullopt;
}

bool isHalloweenWeek(Clock::TimePoint at, const QTimeZone& zone)
{
    const std::optional<int> key = dayKey(at, zone);
    // 31 October to 7 November, both included; an instant without a valid date is outside.
    return key && *key >= 1031 && *key <= 1107;
}

std::optional<Plan> plan(std::optional<Season> season, Surface surface, bool reduceMotion)
{
    if (!season) {
        return std::nullopt;
    }
    Plan p;
    p.season = *season;
    p.animates = !reduceMotion;
    // Only these two surfaces get snow, baubles, the tree and the header burst; the notch has a
    // set of its own in both seasons.
    const bool panelWithRoom = surface == Surface::artwork || surface == Surface::popover;
    if (*season == Season::christmas) {
        if (surface == Surface::notch) {
            p.reindeerCrossing = true;
            p.eavesLights = true;
        } else {
            p.reindeer = true;
            p.rimLights = true;
            p.snow = p.baubles = p.tree = panelWithRoom;
        }
    } else if (surface == Surface::notch) {
        p.confetti = true;
        p.goldBars = true;
        p.sideBursts = true;
    } else {
        p.goldSeekBar = true;
        p.fireworks = true;
        p.confetti = true;
        p.headerBurst = panelWithRoom;
    }
    return p;
}

bool crossedNewYearMidnight(Clock::TimePoint from, Clock::TimePoint to, const QTimeZone& zone)
{
    // A clock that stood still or was set back never counts, nor does a step longer than two
    // minutes, such as a sleep across midnight. A step of exactly 120 s still does.
    if (to <= from || to - from > std::chrono::seconds(120)) {
        return false;
    }
    const QDate before = localDate(from, zone);
    const QDate after = localDate(to, zone);
    if (!before.isValid() || !after.isValid()) {
        return false;
    }
    // A step from 23:59:50 on 31 December to 00:00:05 on 1 January passes; any other midnight
    // fails on the year.
    return after.year() == before.year() + 1 && after.month() == 1 && after.day() == 1;
}

QString momentKey(const QString& song, int midnightTick)
{
    // Song "a" with tick 3 gives "a|3", so the same song gets a new key when the tick changes.
    return song + QLatin1Char('|') + QString::number(midnightTick);
}

} // namespace larkspin::SeasonalPolicy

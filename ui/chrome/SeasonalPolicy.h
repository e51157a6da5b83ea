#pragma once

#include "core/async/Clock.h"

#include <QString>
#include <QTimeZone>

#include <optional>

// When the seasonal decorations show and which of them each surface shows.
// Dates are read as month and day of the Gregorian calendar in the zone the
// caller passes (the user's local zone in the app), so seasons begin and end
// at local midnight. Pure; any thread.
namespace larkspin::SeasonalPolicy {

enum class Season { christmas, newYear };

// "christmas", "newYear".
QString toString(Season season);

// In the order of the panel's layouts (compact, artwork, popover), then the notch.
enum class Surface { compact, artwork, popover, notch };

struct Plan {
    Season season = Season::christmas;
    bool snow = false;
    bool reindeer = false;
    bool rimLights = false;
    bool baubles = false;
    bool tree = false;
    bool reindeerCrossing = false;
    bool eavesLights = false;
    bool goldSeekBar = false;
    bool fireworks = false;
    bool headerBurst = false;
    bool confetti = false;
    bool goldBars = false;
    bool sideBursts = false;
    // False under reduce motion: the decorations stay, stilled.
    bool animates = true;

    bool operator==(const Plan&) const = default;
};

// 18 to 30 December: Christmas; 31 December to 2 January: New Year.
std::optional<Season> season(Clock::TimePoint at, const QTimeZone& zone);

// 31 October to 7 November.
bool isHalloweenWeek(Clock::TimePoint at, const QTimeZone& zone);

std::optional<Plan> plan(std::optional<Season> season, Surface surface, bool reduceMotion);

// Whether the step between two readings of the clock crossed New Year
// midnight. A step of more than 120 s (a long sleep of the computer) never
// counts, so a late midnight effect is not played on waking.
bool crossedNewYearMidnight(Clock::TimePoint from, Clock::TimePoint to, const QTimeZone& zone);

// The trigger of the one-shot effects (bursts, the lights' chase): the song,
// "|" and the midnight tick, so a new song or a new midnight plays them again.
QString momentKey(const QString& song, int midnightTick);

} // namespace larkspin::SeasonalPolicy

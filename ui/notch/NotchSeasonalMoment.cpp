/*
 * Turns changes of song and midnight tick into timed effects. Each class remembers the last input
 * it was given, compares it with the new one and, when the change counts, starts its one-shot with
 * the effect's length and a slightly later clean-up time. The frame methods only read: they pass
 * the one-shot's elapsed time to NotchSeasonalPolicy, which decides what shows at that instant.
 */
#include "ui/notch/NotchSeasonalMoment.h"

namespace larkspin {

namespace {

Clock::Duration seconds(double s)
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

// A clean-up looks a tenth of a second after an effect's end.
constexpr double cleanUpMargin = 0.1;

} // namespace

NotchSeasonalMoment::NotchSeasonalMoment(Clock& clock, QObject* parent)
    : QObject(parent)
    , moment_(clock, [this] { emit momentChanged(); })
{
}

void NotchSeasonalMoment::setInputs(const SeasonalPolicy::Plan& plan, const QString& trigger, int midnightTick)
{
    // Both tests read the stored values, so they must stay above the assignments. The first call
    // only records its inputs: a first tick of 2 plays nothing, a later 3 does.
    const bool songStarts = hasInputs_ && NotchSeasonalPolicy::triggerStarts(trigger_, trigger);
    const bool tickStarts = hasInputs_ && midnightTick != midnightTick_;
    plan_ = plan;
    trigger_ = trigger;
    midnightTick_ = midnightTick;
    hasInputs_ = true;
    if (songStarts || tickStarts) {
        startMoment();
    }
}

void NotchSeasonalMoment::startMoment()
{
    if (!plan_.sideBursts && !plan_.confetti) {
        return;
    }
    // The length comes from the plan setInputs has just stored: 6 s with clean-up at 6.1 s, or 3 s
    // with clean-up at 3.1 s.
    const double d = NotchSeasonalPolicy::momentDuration(plan_.animates);
    moment_.start(seconds(d), seconds(d + cleanUpMargin));
}

QString NotchSeasonalMoment::burstKey() const
{
    return SeasonalPolicy::momentKey(trigger_, midnightTick_);
}

std::optional<NotchSeasonalPolicy::MomentFrame> NotchSeasonalMoment::frame(bool stillMoment) const
{
    if (!plan_.sideBursts && !plan_.confetti) {
        return std::nullopt;
    }
    return NotchSeasonalPolicy::momentFrame(moment_.elapsed(), plan_.animates, stillMoment);
}

NotchReindeerCrossing::NotchReindeerCrossing(Clock& clock, QObject* parent)
    : QObject(parent)
    , crossing_(clock, [this] { emit crossingChanged(); })
{
}

void NotchReindeerCrossing::setTrigger(const QString& trigger)
{
    // Going from a song to empty and on to another song starts nothing, as each step has an empty
    // side.
    const bool starts = NotchSeasonalPolicy::triggerStarts(trigger_, trigger);
    trigger_ = trigger;
    if (starts) {
        crossing_.start(seconds(NotchSeasonalPolicy::crossingDuration),
                        seconds(NotchSeasonalPolicy::crossingDuration + cleanUpMargin));
    }
}

std::optional<NotchSeasonalPolicy::CrossingFrame>
NotchReindeerCrossing::frame(const QSizeF& size, double height, bool reduceMotion,
                             std::optional<double> stillFraction) const
{
    return NotchSeasonalPolicy::crossingFrame(crossing_.elapsed(), stillFraction, size, height, reduceMotion);
}

} // namespace larkspin

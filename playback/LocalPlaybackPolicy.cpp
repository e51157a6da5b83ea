/*
 * Turns plain numbers and flags into the queue index, seek target, speed, volume, previous step
 * and state word, keeping no state.
 */
#include "playback/LocalPlaybackPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::LocalPlaybackPolicy {

qsizetype indexAfterMove(qsizetype current, qsizetype from, qsizetype to)
{
    if (from == current) {
        return to;
    }
    // With current 2, moving entry 0 to 3 takes it from before the current one to after it, so the
    // current one slides to 1.
    if (from < current && current <= to) {
        return current - 1;
    }
    if (to <= current && current < from) {
        return current + 1;
    }
    return current;
}

double seekTarget(double requested, double limit)
{
    double target = (std::isnan(requested) || requested <= 0) ? 0 : requested;
    if (limit > 0 && target > limit) {
        target = limit;
    }
    // Infinity gets this far only without a known length; with a limit of 200 it has already
    // become 200.
    return std::isfinite(target) ? target : 0;
}

double clampRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0) {
        return 1.0;
    }
    return std::clamp(rate, 0.25, 4.0);
}

double clampVolume(double volume)
{
    // std::clamp would hand NaN straight back.
    if (std::isnan(volume)) {
        return 0;
    }
    return std::clamp(volume, 0.0, 1.0);
}

PreviousStep previousStep(qsizetype index, double position, std::optional<double> restartAfter)
{
    if (index < 1 || (restartAfter && position > *restartAfter)) {
        return PreviousStep::restart;
    }
    return PreviousStep::stepBack;
}

QString stateWord(bool playing, bool startingShownSong, bool hasItem)
{
    if (playing || startingShownSong) {
        return QStringLiteral("playing");
    }
    return hasItem ? QStringLiteral("paused") : QStringLiteral("idle");
}

} // namespace larkspin::LocalPlaybackPolicy

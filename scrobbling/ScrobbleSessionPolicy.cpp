#include "scrobbling/ScrobbleSessionPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::ScrobbleSessionPolicy {

namespace {

constexpr double kMinStep = 0.01;
constexpr double kMaxPositionStep = 30;
constexpr double kMaxWallStep = 2;
constexpr double kMaxTail = 3;
// The in-app players play at 0.25x to 4x; a position that moved on faster
// than the fastest of them was moved by a seek. The slack absorbs the shown
// position running a little ahead of or behind the player's between polls.
constexpr double kFastestRate = 4;
constexpr double kPositionSlack = 0.5;
// A position this close to the track's length is at its end.
constexpr double kEndSlack = 0.5;
constexpr double kLoopRestartBelow = 8;
constexpr double kLoopLastPositionAbove = 20;
constexpr double kLoopDurationAbove = 30;
constexpr double kFullListen = 240;
constexpr double kListenWithoutLength = 30;
constexpr double kSkipFrom = 8;

bool isValidLength(const std::optional<double>& d)
{
    return d && std::isfinite(*d) && *d > 0;
}

} // namespace

bool isLoop(const Session& session, const Sample& sample)
{
    if (!sample.isPlaying || !std::isfinite(sample.currentTime) || sample.currentTime >= kLoopRestartBelow
        || !session.durationSeconds) {
        return false;
    }
    const double d = *session.durationSeconds;
    return session.lastPosition > kLoopLastPositionAbove && d > kLoopDurationAbove
        && session.playedSeconds >= std::min(d / 2, kFullListen);
}

namespace {

bool atEnd(double position, const std::optional<double>& length)
{
    return isValidLength(length) && position >= *length - kEndSlack;
}

// What was heard between the session's last sample, a playing one, and
// this one, taken wallGap seconds later.
double heardSince(const Session& session, const Sample& sample, double wallGap)
{
    // A pause is sampled as it happens, so a paused sample closes a stretch
    // of playing; the wall time's fallbacks belong to a player still playing.
    const double wallTime = sample.isPlaying && wallGap > kMinStep ? std::min(wallGap, kMaxWallStep) : 0;
    if (!std::isfinite(sample.currentTime) || sample.currentTime < 0) {
        return wallTime;
    }
    const double advance = sample.currentTime - session.lastPosition;
    if (advance > kMinStep) {
        const bool played = advance <= wallGap * kFastestRate + kPositionSlack;
        return played ? std::min(advance, kMaxPositionStep) : wallTime;
    }
    if (advance >= -kMinStep && atEnd(session.lastPosition, session.durationSeconds)) {
        // Still "playing" at the end of the track: nothing sounds.
        return 0;
    }
    return wallTime;
}

} // namespace

void apply(Session& session, const Sample& sample, qint64 nowMs)
{
    const double wallGap = std::max(0.0, static_cast<double>(nowMs - session.lastSampleAt) / 1000.0);
    if (isValidLength(sample.duration)) {
        session.durationSeconds = sample.duration;
    }
    // After a paused sample nothing was heard until the player started again,
    // and the start was sampled as it happened: a seek while paused, and the
    // pause itself, add nothing.
    if (!session.lastSampleWasPaused) {
        session.playedSeconds += heardSince(session, sample, wallGap);
    }
    if (std::isfinite(sample.currentTime) && sample.currentTime >= 0) {
        session.lastPosition = sample.currentTime;
    }
    session.lastSampleAt = nowMs;
    session.lastSampleWasPaused = !sample.isPlaying;
    session.isAd = session.isAd || sample.isAd;
}

Closing close(const Session& session, qint64 endedAtMs)
{
    Closing c;
    double played = session.playedSeconds;
    // The time since the last sample was heard only when that sample was
    // playing short of the track's end.
    if (session.lastSampleAt < endedAtMs && !session.lastSampleWasPaused
        && !atEnd(session.lastPosition, session.durationSeconds)) {
        const double gap = static_cast<double>(endedAtMs - session.lastSampleAt) / 1000.0;
        if (gap > kMinStep && gap < kMaxTail) {
            played += gap;
        }
    }
    c.playedSeconds = std::max(0.0, played);
    if (isValidLength(session.durationSeconds)) {
        c.validDuration = session.durationSeconds;
        c.completion = std::clamp(c.playedSeconds / *c.validDuration, 0.0, 1.0);
    }
    if (!session.isAd && c.playedSeconds > 0) {
        c.qualified = c.completion ? (*c.completion >= 0.5 || c.playedSeconds >= kFullListen)
                                   : c.playedSeconds >= kListenWithoutLength;
    }
    c.skip = !c.qualified && c.playedSeconds >= kSkipFrom;
    return c;
}

namespace {

QString closingFields(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                      bool qualified)
{
    return QStringLiteral("key=%1 source=%2 played=%3 reason=%4 valid=%5")
        .arg(trackKey, source, QString::number(playedSeconds, 'f', 1), reason,
             qualified ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

QString closingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                    bool qualified)
{
    return QStringLiteral("scrobble finalize ") + closingFields(trackKey, source, playedSeconds, reason, qualified);
}

QString failedClosingLine(const QString& trackKey, const QString& source, double playedSeconds, const QString& reason,
                          bool qualified, const QString& error)
{
    return QStringLiteral("scrobble record failed %1 error=%2")
        .arg(closingFields(trackKey, source, playedSeconds, reason, qualified), error);
}

} // namespace larkspin::ScrobbleSessionPolicy

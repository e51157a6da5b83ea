#include "scrobbling/ScrobbleSessionPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::ScrobbleSessionPolicy {

namespace {

constexpr double kMinStep = 0.01;
constexpr double kMaxPositionStep = 30;
constexpr double kMaxWallStep = 2;
constexpr double kMaxTail = 3;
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

void apply(Session& session, const Sample& sample, qint64 nowMs)
{
    const double wallGap = std::max(0.0, static_cast<double>(nowMs - session.lastSampleAt) / 1000.0);
    if (sample.isPlaying) {
        const bool usable = std::isfinite(sample.currentTime) && sample.currentTime >= 0;
        const double advance = usable ? sample.currentTime - session.lastPosition : 0;
        if (usable && advance > kMinStep) {
            session.playedSeconds += std::min(advance, kMaxPositionStep);
        } else if (wallGap > kMinStep) {
            session.playedSeconds += std::min(wallGap, kMaxWallStep);
        }
        if (usable) {
            session.lastPosition = sample.currentTime;
        }
    }
    if (isValidLength(sample.duration)) {
        session.durationSeconds = sample.duration;
    }
    session.lastSampleAt = nowMs;
    session.isAd = session.isAd || sample.isAd;
}

Closing close(const Session& session, qint64 endedAtMs)
{
    Closing c;
    double played = session.playedSeconds;
    if (session.lastSampleAt < endedAtMs) {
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

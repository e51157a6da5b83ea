/*
 * Reduces a raw tab report to one simple playback reading and holds the small timing and address
 * rules around it. Each result depends on the arguments alone, so nothing here needs a clock or a
 * lock. The tab mapping cleans its numbers first, then picks the first status whose test holds, so
 * the order of those tests is part of the rule.
 */
#include "bridge/YouTubeBridgePolicy.h"

#include "core/Normalizer.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

QString youTubePlaybackStatusText(YouTubePlaybackStatus status)
{
    switch (status) {
    case YouTubePlaybackStatus::playing:
        return QStringLiteral("playing");
    case YouTubePlaybackStatus::paused:
        return QStringLiteral("paused");
    case YouTubePlaybackStatus::buffering:
        return QStringLiteral("buffering");
    case YouTubePlaybackStatus::ended:
        return QStringLiteral("ended");
    case YouTubePlaybackStatus::notFound:
        return QStringLiteral("notFound");
    }
    return {};
}

std::optional<YouTubePlaybackStatus> youTubePlaybackStatusFromText(const QString& text)
{
    // Comparing with the texts of the forward function keeps both directions in step. A new status
    // must be added to this list as well as to the switch, or its text reads back as none. The
    // match is case-sensitive.
    for (auto s : {YouTubePlaybackStatus::playing, YouTubePlaybackStatus::paused, YouTubePlaybackStatus::buffering,
                   YouTubePlaybackStatus::ended, YouTubePlaybackStatus::notFound}) {
        if (youTubePlaybackStatusText(s) == text) {
            return s;
        }
    }
    return std::nullopt;
}

namespace YouTubeBridgePolicy {

namespace {

double nonNegative(double value)
{
    // NaN fails every comparison, so the sign test alone would let it through.
    return (std::isnan(value) || value < 0) ? 0.0 : value;
}

} // namespace

YouTubePlaybackState mapPlaybackState(const YouTubeTabState& state)
{
    const QString reason = state.eventReason.value_or(QString()).trimmed().toLower();
    QString videoID = state.videoID.value_or(QString()).trimmed();
    if (videoID.isEmpty()) {
        // The address is consulted only when the tab gave no usable id.
        videoID = Normalizer::extractVideoID(state.url).value_or(QString());
    }
    const double duration = nonNegative(state.duration);
    const double currentTime = nonNegative(state.currentTime);
    // Without the event, a stopped tab counts as ended close to its end. At 200 s the limit is
    // max(199.75, 196) = 199.75 s; at 10 s it is max(9.75, 9.8) = 9.8 s. An unknown duration of 0
    // never ends this way.
    const bool ended = reason == u"ended"
        || (duration > 0 && currentTime >= std::max(duration - 0.25, 0.98 * duration) && !state.playing);

    YouTubePlaybackStatus status;
    if (ended) {
        status = YouTubePlaybackStatus::ended;
    } else if (reason == u"waiting" || reason == u"stalled" || reason == u"seeking") {
        status = YouTubePlaybackStatus::buffering;
    } else if ((state.readyState == 1 || state.readyState == 2) && !state.playing && currentTime > 0) {
        status = YouTubePlaybackStatus::buffering;
    } else if (state.playing) {
        status = YouTubePlaybackStatus::playing;
    } else if (!videoID.isEmpty()) {
        status = YouTubePlaybackStatus::paused;
    } else {
        status = YouTubePlaybackStatus::notFound;
    }
    // Buffering counts as playing, so a short stall does not read as a pause.
    const bool isPlaying = status == YouTubePlaybackStatus::playing || status == YouTubePlaybackStatus::buffering;
    return YouTubePlaybackState{status, isPlaying, currentTime, duration, videoID, state.updatedAtMs};
}

Clock::Duration listenerRetryDelay(int attempts)
{
    // 2^9 s is past the ceiling already; the clamp keeps the shift small.
    const int exponent = std::clamp(attempts, 0, 9);
    // One attempt gives 2 s and eight give 256 s; nine would give 512 s and are cut to the 300 s
    // ceiling.
    return std::min<Clock::Duration>(std::chrono::seconds(1 << exponent), listenerRetryCeiling);
}

bool looksLikeYouTubeURL(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty()) {
        return false;
    }
    return host.contains(QStringLiteral("youtube.")) || host.contains(QStringLiteral("youtu.be"));
}

qint64 presenceStateWindowMs(qint64 cacheTTLms)
{
    // A cache time of 1,000 ms gives 2,500, 3,000 gives 6,000 and 5,000 gives 8,000.
    return std::clamp<qint64>(cacheTTLms * 2, 2'500, 8'000);
}

} // namespace YouTubeBridgePolicy

} // namespace larkspin

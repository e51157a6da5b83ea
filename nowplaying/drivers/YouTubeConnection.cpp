/*
 * Answers what the driver's parts ask about host, bridge and tab. The host, display and controller
 * are fetched through stored functions on each call, so a bridge that starts later is found
 * without any wiring here. Tab readings go from controller to link to the bridge's stored reports,
 * and have an answer for a missing bridge too. The mode status is the one value that changes here,
 * and a change is passed on to the host.
 */
#include "nowplaying/drivers/YouTubeConnection.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace Policy = YouTubeActionPolicy;

YouTubeConnection::YouTubeConnection(std::function<DriverHost&()> host, std::function<DriverDisplay&()> display,
                                     std::function<YouTubeController*()> controller, bool safariOnSystem)
    : host_(std::move(host))
    , display_(std::move(display))
    , controller_(std::move(controller))
    , safariOnSystem_(safariOnSystem)
{
}

Clock& YouTubeConnection::clock() const
{
    return host().clock();
}

YouTubeController* YouTubeConnection::controller() const
{
    return controller_ ? controller_() : nullptr;
}

YouTubeBridgeLink* YouTubeConnection::link() const
{
    YouTubeController* c = controller();
    return c ? &c->bridge() : nullptr;
}

bool YouTubeConnection::chromiumStandsIn() const
{
    if (!safariOnSystem_) {
        return true;
    }
    YouTubeBridgeLink* bridge = link();
    return bridge && bridge->safariRecoveryStandsDown();
}

std::optional<YouTubeTabState> YouTubeConnection::lastTabState() const
{
    YouTubeBridgeLink* bridge = link();
    return bridge ? bridge->lastState() : std::nullopt;
}

void YouTubeConnection::log(const QString& line) const
{
    host().log(line, QLatin1String(YouTubeDriverDetail::kCategory));
}

void YouTubeConnection::setStatus(YouTubeModeStatus status)
{
    // An unchanged status stays silent. A changed one is stored before the host is told, so a host
    // that reads it back at once gets the new value.
    if (status_ != status) {
        status_ = status;
        host().statusInputsChanged();
    }
}

bool YouTubeConnection::hasRecentTabState(qint64 maxAgeMs) const
{
    const std::optional<YouTubeTabState> s = lastTabState();
    return s && YouTubeURLPolicy::isYouTubeURL(s->url) && Policy::isRecent(s->updatedAtMs, clock().nowMs(), maxAgeMs);
}

// The first fresh report decides, even when it says paused: a playback report, then the tab's
// state if it shows a YouTube page, then the display.
bool YouTubeConnection::resolvedPlayingState(qint64 maxAgeMs) const
{
    const qint64 now = clock().nowMs();
    if (YouTubeBridgeLink* bridge = link()) {
        if (const auto p = bridge->playbackState(); p && Policy::isWithin(p->updatedAtMs, now, maxAgeMs)) {
            return p->isPlaying;
        }
        if (const auto s = bridge->lastState();
            s && YouTubeURLPolicy::isYouTubeURL(s->url) && Policy::isWithin(s->updatedAtMs, now, maxAgeMs)) {
            return s->playing;
        }
    }
    return host().displayState().state == QLatin1String("playing");
}

} // namespace larkspin

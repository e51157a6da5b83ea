// What the YouTube driver shows while it works: the tab's states as they
// come, the pending and loading states, the control message and the
// not-connected line.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

void YouTubeDriver::followTabStates()
{
    YouTubeController* c = controller();
    if (!c || followed_ == c) {
        return;
    }
    QObject::disconnect(following_);
    followed_ = c;
    following_ = c->subscribeToState(c, [this](const YouTubeTabState& state) { applyTabState(state); });
}

void YouTubeDriver::applyTabState(const YouTubeTabState& state)
{
    if (!YouTubeURLPolicy::isYouTubeURL(state.url)) {
        return;
    }
    Policy::record(history_, state.url);
    if (!host().isSelected()) {
        return;
    }
    // The tab's reading, as the display shows a song: its title, channel,
    // address, play state and position.
    PlayerState shown = host().displayState();
    const QString title = TitleCleaner::cleanYouTubeTitle(state.title);
    shown.track = title.isEmpty() ? state.title.trimmed() : title;
    shown.artist = TitleCleaner::cleanYouTubeArtist(state.channel);
    shown.url = state.url;
    shown.state = word(state.playing);
    shown.position = state.currentTime;
    shown.duration = state.duration;
    shown.updated = host().clock().nowMs();
    shown.pending = false;
    shown.metaLoading = false;
    if (trackTransitionLoading_) {
        finishTrackTransition();
    }
    host().publish(shown);
}

void YouTubeDriver::pollTabState()
{
    YouTubeBridgeLink* bridge = link();
    if (const std::optional<YouTubeTabState> s = bridge ? bridge->lastState() : std::nullopt) {
        applyTabState(*s);
    }
}

void YouTubeDriver::showPending()
{
    PlayerState shown = host().displayState();
    if (!shown.pending) {
        shown.pending = true;
        host().show(shown);
    }
}

void YouTubeDriver::clearTransientLoading(bool forceMetaClear)
{
    PlayerState shown = host().displayState();
    if (!shown.pending && !(forceMetaClear && shown.metaLoading)) {
        return;
    }
    shown.pending = false;
    if (forceMetaClear) {
        shown.metaLoading = false;
    }
    host().show(shown);
}

void YouTubeDriver::beginTrackTransition(const QString& reason)
{
    trackTransitionLoading_ = true;
    trackTransitionSoftTimedOut_ = false;
    PlayerState shown = host().displayState();
    shown.pending = true;
    shown.metaLoading = true;
    if (shown.track.trimmed().isEmpty()) {
        shown.track = QStringLiteral("Loading...");
    }
    host().show(shown);
    logLine(QStringLiteral("youtube track transition begin reason=") + reason);
}

void YouTubeDriver::finishTrackTransition()
{
    trackTransitionLoading_ = false;
    trackTransitionSoftTimedOut_ = false;
}

void YouTubeDriver::showControlMessage(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    controlMessage_ = trimmed;
    host().statusInputsChanged();
    controlMessageExpiry_ = host().clock().after(std::chrono::seconds(4), [this] {
        controlMessage_.reset();
        host().statusInputsChanged();
    });
}

void YouTubeDriver::clearControlMessage()
{
    controlMessageExpiry_.cancel();
    if (controlMessage_) {
        controlMessage_.reset();
        host().statusInputsChanged();
    }
}

void YouTubeDriver::showNotConnected(bool asleep)
{
    if (asleep) {
        host().showTransientStatus(
            StatusDisplay{QStringLiteral("YouTube tab is asleep"), QStringLiteral("Click the tab in Safari once"),
                          std::nullopt, false});
        return;
    }
    // With Chromium as the browser its own lines say what is missing.
    YouTubeBridgeLink* bridge = link();
    if (bridge && bridge->safariRecoveryStandsDown()) {
        return;
    }
    host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube isn't connected"),
                                             QStringLiteral("Open YouTube and play to continue"),
                                             StatusDisplay::OpenAction::openYouTube, false});
}

} // namespace larkspin

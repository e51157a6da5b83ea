/*
 * Answers reads from the last state the bridge holds, without asking the tab, and turns speed and
 * volume requests into commands for it. The controller is looked up anew at each use; while there
 * is none, reads have no state and commands are dropped. In the other direction, follow() feeds
 * the tab's states into the extras controller.
 */
#include "nowplaying/extras/YouTubeTabExtras.h"

#include "nowplaying/extras/PlaybackExtrasController.h"
#include "nowplaying/extras/PlaybackExtrasPolicy.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

YouTubeTabExtras::YouTubeTabExtras(std::function<YouTubeController*()> controller)
    : controller_(std::move(controller))
{
}

std::optional<YouTubeTabState> YouTubeTabExtras::lastState() const
{
    // Both cases are covered: an empty std::function, which would throw when called, and one that
    // returns null.
    const YouTubeController* controller = controller_ ? controller_() : nullptr;
    return controller ? controller->bridge().lastState() : std::nullopt;
}

bool YouTubeTabExtras::isMutedNow() const
{
    const std::optional<YouTubeTabState> state = lastState();
    return state && state->muted;
}

std::optional<double> YouTubeTabExtras::reportedRate() const
{
    const std::optional<YouTubeTabState> state = lastState();
    return state ? std::optional(state->playbackRate) : std::nullopt;
}

bool YouTubeTabExtras::refusesSpeedNow() const
{
    const std::optional<YouTubeTabState> state = lastState();
    return state && state->isAdPlaying;
}

void YouTubeTabExtras::applyRate(double rate)
{
    if (YouTubeController* controller = controller_ ? controller_() : nullptr) {
        controller->send(YouTubeCommand::withNumber(YouTubeCommand::Kind::setPlaybackRate, rate));
    }
}

QCoro::Task<std::optional<double>> YouTubeTabExtras::fetchVolume()
{
    // A tab is taken as given here, so the last state alone decides whether there is a level.
    co_return PlaybackExtrasPolicy::tabLevel(lastState(), true);
}

QCoro::Task<> YouTubeTabExtras::setVolume(double level)
{
    if (YouTubeController* controller = controller_ ? controller_() : nullptr) {
        controller->send(YouTubeCommand::withNumber(YouTubeCommand::Kind::setVolume, level));
    }
    co_return;
}

std::optional<double> YouTubeTabExtras::slideStartLevel(bool tabConnected, double) const
{
    // The published volume is ignored: a slide starts from the tab's own level or not at all.
    return PlaybackExtrasPolicy::tabLevel(lastState(), tabConnected);
}

void YouTubeTabExtras::follow(PlaybackExtrasController& extras)
{
    // Needs an existing controller: a call before then subscribes nothing and is not made up for
    // later.
    if (YouTubeController* controller = controller_ ? controller_() : nullptr) {
        PlaybackExtrasController* target = &extras;
        controller->subscribeToState(target,
                                     [target](const YouTubeTabState& state) { target->ingestYouTubeState(state); });
    }
}

} // namespace larkspin

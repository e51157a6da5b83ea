/*
 * Translates each source's own state into the facts the panel works with, keeping nothing between
 * calls.
 */
#include "ui/panel/SourceFactsPolicy.h"

namespace larkspin::SourceFactsPolicy {

SourcePage pageOf(YouTubeModeStatus status)
{
    switch (status) {
    case YouTubeModeStatus::extensionDisabled:
    case YouTubeModeStatus::notConnected:
    case YouTubeModeStatus::noTab:
        return SourcePage::unreachable;
    case YouTubeModeStatus::noVideo:
        return SourcePage::empty;
    // Blocked autoplay and a policy mute share the page of ok, so the page alone cannot tell these
    // three apart.
    case YouTubeModeStatus::ok:
    case YouTubeModeStatus::autoplayBlocked:
    case YouTubeModeStatus::mutedByPolicy:
        return SourcePage::onTrack;
    case YouTubeModeStatus::tabSuspended:
        return SourcePage::other;
    }
    return SourcePage::other;
}

SourcePanelFacts spotify(const SpotifyApp& app)
{
    SourcePanelFacts f;
    // Support is required in either case; a closed app still counts as connected if it may be
    // started in the background. The offered fact is not set here and keeps its default.
    f.connected = app.supportOn && (app.running || app.backgroundLaunch);
    f.playsUnselected = app.playing;
    f.transportUnavailable = app.transportUnavailable;
    return f;
}

SourcePanelFacts switched(bool switchedOn, bool setUp)
{
    SourcePanelFacts f;
    f.offered = switchedOn;
    f.connected = setUp;
    return f;
}

} // namespace larkspin::SourceFactsPolicy

/*
 * Keeps what the YouTube display shows between a command and the tab's answer, and lays it over
 * the shown player state. Transition changes and marks start from upcoming() and go out through
 * showInPlaceOfReading, while the ad's state goes out through publish. A report enters through
 * takeReport, which may begin, time out and confirm a transition, in that order, and returns the
 * mark for states built from it. The ad flag, ad length, skip and control message stay outside the
 * player state and are announced with statusInputsChanged. setAdPlaying has to come before
 * applyAdSuppressedState, which reads the ad flag for the length and the skip.
 */
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"

#include "bridge/YouTubeTabOrderPolicy.h"
#include "core/Normalizer.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"
#include "sources/youtube/YouTubeBridgeLink.h"

#include <cmath>

namespace larkspin {

using namespace YouTubeDriverDetail;
namespace Display = YouTubeDisplayPolicy;

YouTubeTransitionDisplay::YouTubeTransitionDisplay(YouTubeConnection& connection, Hooks hooks)
    : c_(connection)
    , hooks_(std::move(hooks))
{
}

void YouTubeTransitionDisplay::showPending()
{
    showMarked(Display::Transition::unchanged, Display::Command::inFlight);
}

void YouTubeTransitionDisplay::clearTransientLoading(bool forceMetaClear)
{
    showMarked(Display::Transition::unchanged,
               forceMetaClear ? Display::Command::answeredLoaded : Display::Command::answered);
}

// Marks a copy of the upcoming state and compares it with the original, so marks that change
// nothing cause no write.
void YouTubeTransitionDisplay::showMarked(Display::Transition transition, Display::Command command)
{
    const PlayerState& shown = c_.display().upcoming();
    const PlayerState marked = Display::display({shown, transition, command});
    if (marked != shown) {
        c_.display().showInPlaceOfReading(marked);
    }
}

// Loading wins over the soft end. The soft end lasts until a new transition begins, the tab
// confirms the video, or dropLoading or reset clears it.
Display::Transition YouTubeTransitionDisplay::phase() const
{
    if (transition_.loading) {
        return Display::Transition::loading;
    }
    return transition_.softTimedOut ? Display::Transition::softEnd : Display::Transition::settled;
}

// ---------------------------------------------------------------- the track transition

void YouTubeTransitionDisplay::beginTrackTransition(const QString& reason, const std::optional<QString>& target,
                                                    bool force)
{
    DriverHost& host = c_.host();
    if (!host.isSelected()) {
        return;
    }
    const QString wanted = target ? target->trimmed() : QString();
    // An unforced call during loading moves only the target. Start time and baseline stay, so a
    // run of reports cannot stretch the 4.3 s. After a soft end loading is false, and even an
    // unforced call starts afresh.
    if (transition_.loading && !force) {
        if (!wanted.isEmpty()) {
            transition_.target = wanted;
        }
        return;
    }
    const PlayerState shown = c_.display().upcoming();
    // When no video ID can be read from the shown address, the whole address serves as the
    // baseline; with nothing shown it is empty.
    const QString baseline = Normalizer::extractVideoID(shown.url.trimmed()).value_or(shown.url).trimmed();
    transition_ = Transition{
        true, c_.clock().nowMs(), baseline, wanted.isEmpty() ? std::nullopt : std::optional(wanted), false, reason};
    // The reports and polls also look at the time, but a tab that says
    // nothing must not keep the loading look past its 4.3 s.
    transitionTimeout_ =
        c_.clock().after(Clock::Duration(kTransitionTimeoutMs), [this] { maybeHandleTransitionTimeout(); });
    c_.display().showInPlaceOfReading(Display::display({shown, Display::Transition::loading}));
    c_.log(QStringLiteral("youtube transition start reason=%1 baseline=%2 target=%3").arg(reason, baseline, wanted));
}

void YouTubeTransitionDisplay::finishTrackTransition(bool softTimeout, const QString& reason,
                                                     const std::optional<QString>& confirmedVideoID)
{
    // Copied first, because a confirmed end clears the reason below and the open-url test at the
    // end still needs it.
    const QString startReason = transition_.reason;
    transition_.loading = false;
    transition_.softTimedOut = softTimeout;
    // A soft end keeps baseline, target and reason, so a late report can still confirm the same
    // transition. A confirmed end makes the confirmed video the new baseline, or an empty one when
    // no ID was given.
    if (!softTimeout) {
        transition_.baseline = confirmedVideoID ? confirmedVideoID->trimmed() : QString();
        transition_.target.reset();
        transition_.reason.clear();
    }
    // phase() is read after the flags above were set, so it yields softEnd or settled here, not
    // loading.
    const PlayerState shown = Display::display({c_.display().upcoming(), phase()});
    c_.display().showInPlaceOfReading(shown);
    if (softTimeout) {
        c_.log(QStringLiteral("youtube transition soft-timeout reason=") + reason);
        if (hooks_.softTimedOut) {
            hooks_.softTimedOut();
        }
        return;
    }
    c_.log(QStringLiteral("youtube transition complete reason=") + reason);
    // Only a confirmed address gets the nudge: a failed open has nothing to play.
    if (startReason == QLatin1String("open-url") && reason.startsWith(QLatin1String("confirmed-"))
        && shown.state != QLatin1String("playing") && hooks_.openSettledPaused) {
        hooks_.openSettledPaused();
    }
}

Display::Transition YouTubeTransitionDisplay::takeReport(const YouTubeTabState& telemetry)
{
    updateTrackTransition(telemetry);
    // Read after the update, so the report that confirms a transition already counts as settled.
    const Display::Transition current = phase();
    return current == Display::Transition::settled ? Display::Transition::unchanged : current;
}

void YouTubeTransitionDisplay::updateTrackTransition(const YouTubeTabState& sample)
{
    const QString reason = YouTubeTabOrderPolicy::eventWord(sample.eventReason);
    const QString shownURL = c_.display().upcoming().url.trimmed();
    const QString shownVideo = Normalizer::extractVideoID(shownURL).value_or(shownURL).trimmed();
    const QString sampleURL = sample.url.trimmed();
    const QString sampleVideo = YouTubeURLPolicy::stateVideoID(sample, sample.url).trimmed();
    // Both IDs must be known: a first report into an empty display, or one without a video, is no
    // change of video.
    const bool videoChanged = !sampleVideo.isEmpty() && !shownVideo.isEmpty() && sampleVideo != shownVideo;
    const bool urlChanged = !sampleURL.isEmpty() && sampleURL != shownURL;
    // A new address with the same video begins a transition only when the report's reason is a
    // navigation. With video A shown and a report of B, the transition starts with baseline A and
    // target B, and the same report may confirm it further down.
    if (videoChanged
        || (YouTubeURLPolicy::isYouTubeNavigationReason(sample.eventReason.value_or(QString()).trimmed())
            && urlChanged)) {
        beginTrackTransition(reason.isEmpty() ? QStringLiteral("state-change") : reason,
                             sampleVideo.isEmpty() ? std::nullopt : std::optional(sampleVideo), false);
    }
    // The timeout comes before the confirmation. A report arriving after 4.3 s first ends the
    // loading softly, soft-timeout hook included, and can then still confirm, since inTransition()
    // covers the soft end.
    maybeHandleTransitionTimeout();
    if (inTransition()
        && YouTubeStatePolicy::confirmsTransition(sample, sampleVideo, transition_.target, transition_.baseline)) {
        finishTrackTransition(
            false, QStringLiteral("confirmed-") + (reason.isEmpty() ? QStringLiteral("state") : reason), sampleVideo);
    }
}

// Called by the timer and by reports, so it checks for itself whether the end is due. A transition
// begun at 10000 ms stays at 14299 and ends at 14300. A call after loading has ended, or early in
// a newer transition, does nothing.
void YouTubeTransitionDisplay::maybeHandleTransitionTimeout()
{
    if (transition_.loading && c_.clock().nowMs() - transition_.startedAtMs >= kTransitionTimeoutMs) {
        finishTrackTransition(true, QStringLiteral("timeout-") + transition_.reason);
    }
}

// Writes nothing to the display. The timer may still fire, but finds loading false and does
// nothing.
void YouTubeTransitionDisplay::dropLoading()
{
    transition_.loading = false;
    transition_.softTimedOut = false;
    transition_.target.reset();
    transition_.reason.clear();
}

void YouTubeTransitionDisplay::reset()
{
    transition_ = {};
}

// ---------------------------------------------------------------- the ad

void YouTubeTransitionDisplay::setAdPlaying(bool isAd)
{
    const bool changed = isAdPlaying_ != isAd;
    // Set before noteAdSkip, which hands the flag to the policy.
    isAdPlaying_ = isAd;
    // Runs on every call without an ad, not only on a change, so no length or skip outlives its
    // ad.
    if (!isAd) {
        adLength_ = 0;
        noteAdSkip(YouTubeAdSkip::none, std::nullopt);
    }
    if (changed) {
        c_.host().statusInputsChanged();
    }
}

void YouTubeTransitionDisplay::noteAdSkip(YouTubeAdSkip skip, std::optional<int> seconds)
{
    if (YouTubeStatePolicy::noteAdSkip(adSkip_, isAdPlaying_, skip, seconds, c_.clock().nowMs())) {
        c_.host().statusInputsChanged();
    }
}

void YouTubeTransitionDisplay::applyAdSuppressedState(const YouTubeTabState& telemetry, bool playing,
                                                      const QString& source,
                                                      std::initializer_list<std::optional<PlayerState>> held)
{
    DriverHost& host = c_.host();
    if (!host.isSelected()) {
        return;
    }
    // The song the user chose stays on display under the ad.
    const PlayerState& shown = c_.display().upcoming();
    std::optional<PlayerState> song;
    // The order of `held` is the priority: the first candidate with usable metadata wins. With
    // none, the metadata already shown stays.
    for (const std::optional<PlayerState>& candidate : held) {
        if (candidate && YouTubeURLPolicy::hasMeaningfulYouTubeMetadata(*candidate)) {
            song = candidate;
            break;
        }
    }
    PlayerState s = shown;
    if (song) {
        s.track = song->track;
        s.artist = song->artist;
        s.album = song->album;
        s.artPath = song->artPath;
        s.artURL = song->artURL;
        s.appleURL = song->appleURL;
        s.refreshURL = song->refreshURL;
    }
    // The address comes from the song, else from what is shown, and from the ad's report only when
    // both are blank.
    if (song && !song->url.trimmed().isEmpty()) {
        s.url = song->url.trimmed();
    } else if (s.url.trimmed().isEmpty()) {
        s.url = telemetry.url;
    }
    const double length =
        std::isfinite(telemetry.duration) && telemetry.duration > 0 && isAdPlaying_ ? telemetry.duration : 0.0;
    // The status is told only when the length differs: three reports of a 15 s ad announce it
    // once.
    if (length != adLength_) {
        adLength_ = length;
        host.statusInputsChanged();
    }
    noteAdSkip(telemetry.adSkip, telemetry.adSkipIn);
    s.state = word(playing);
    // State, position and duration are the ad's, under the song's metadata. A negative time
    // becomes 0, but std::max lets NaN through as its first argument, so withFiniteTimes has to
    // come last, before publishing.
    s.position = std::max(telemetry.currentTime, 0.0);
    if (telemetry.duration > 0) {
        s.duration = telemetry.duration;
    }
    s.updated = c_.clock().nowMs();
    c_.display().publish(Display::display({s, phase(), Display::Command::unchanged, true}).withFiniteTimes());
    host.logPoll(QStringLiteral("youtube[%1-ad]: metadata preserved").arg(source));
}

bool YouTubeTransitionDisplay::adShowsTab() const
{
    // Without Safari on the system every YouTube tab is a Chromium one.
    if (!c_.safariOnSystem()) {
        return true;
    }
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        return false;
    }
    const std::optional<YouTubeBrowser> from = bridge->lastStateSource();
    // With Chromium commands active, a known source of the last state decides; without one, any
    // intended browser but Safari counts as Chromium.
    if (bridge->chromeCommandsActive()) {
        if (from) {
            return *from == YouTubeBrowser::chrome;
        }
        return bridge->effectiveIntendedBrowser() != YouTubeBrowser::safari;
    }
    // An unknown source gives false here, as an empty optional never equals a value.
    return from == YouTubeBrowser::chrome;
}

void YouTubeTransitionDisplay::showTabForSkip()
{
    YouTubeBridgeLink* bridge = c_.link();
    if (!c_.host().isSelected() || !isAdPlaying_ || adSkip_.skip != YouTubeAdSkip::available || !bridge) {
        c_.log(QStringLiteral("Open YouTube on the ad cover ignored: YouTube is not showing its Skip"));
        return;
    }
    c_.log(QStringLiteral("user tapped Open YouTube on the ad cover: bringing the ad's browser forward"));
    bridge->showYouTubeTabForPerson();
}

// ---------------------------------------------------------------- messages

void YouTubeTransitionDisplay::showControlMessage(const QString& text)
{
    // Blank text leaves a message already showing, and its expiry, untouched.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    controlMessage_ = trimmed;
    c_.host().statusInputsChanged();
    controlMessageExpiry_ = c_.clock().after(std::chrono::seconds(4), [this] {
        controlMessage_.reset();
        c_.host().statusInputsChanged();
    });
}

void YouTubeTransitionDisplay::clearControlMessage()
{
    // Cancelled even when no message is left; the status is told only when one was removed.
    controlMessageExpiry_.cancel();
    if (controlMessage_) {
        controlMessage_.reset();
        c_.host().statusInputsChanged();
    }
}

void YouTubeTransitionDisplay::showNotConnected(bool asleep)
{
    // The sleeping tab is reported even when Chromium stands in; only the hint's wording depends
    // on Safari being present.
    if (asleep) {
        c_.host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube tab is asleep"),
                                                    c_.safariOnSystem()
                                                        ? QStringLiteral("Click the tab in Safari once")
                                                        : QStringLiteral("Click the tab in your browser once"),
                                                    std::nullopt, false});
        return;
    }
    // With Chromium as the browser its own lines say what is missing.
    if (c_.chromiumStandsIn()) {
        return;
    }
    c_.host().showTransientStatus(StatusDisplay{QStringLiteral("YouTube isn't connected"),
                                                QStringLiteral("Open YouTube and play to continue"),
                                                StatusDisplay::OpenAction::openYouTube, false});
}

} // namespace larkspin

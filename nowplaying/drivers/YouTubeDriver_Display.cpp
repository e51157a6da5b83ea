// What the YouTube driver shows while it works: the track transition, the
// ad, the pending and loading states, the control message and the status
// lines.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "core/Normalizer.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <cmath>
#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace Policy = YouTubeActionPolicy;
using Kind = YouTubeCommand::Kind;
using namespace YouTubeDriverDetail;

// Works on a copy of the newest state and sends it only when the pending flag was off, so repeated
// calls cause no further display updates.
void YouTubeDriver::showPending()
{
    PlayerState shown = latest();
    if (!shown.pending) {
        shown.pending = true;
        showNow(shown);
    }
}

// Without forceMetaClear only a pending state is touched, and its metaLoading stays as it was.
// With it, metaLoading alone is reason enough to act: pending=false and metaLoading=true returns
// early on a plain call, but is cleared and shown on a forced one.
void YouTubeDriver::clearTransientLoading(bool forceMetaClear)
{
    PlayerState shown = latest();
    if (!shown.pending && !(forceMetaClear && shown.metaLoading)) {
        return;
    }
    shown.pending = false;
    if (forceMetaClear) {
        shown.metaLoading = false;
    }
    showNow(shown);
}

// ---------------------------------------------------------------- showing

// A reading handed to the coordinator waits out its coalescing window; a
// state shown at once meanwhile would be overwritten by it when it lands, so
// it replaces the waiting reading instead.
void YouTubeDriver::publishReading(const PlayerState& state)
{
    const qint64 now = host().clock().nowMs();
    // A new landing time is set only when no window is open, so a reading that arrives inside one
    // replaces the waiting value without moving its landing. With a delay of 200 ms, readings at
    // 1000 and 1150 both count as landing at 1200.
    if (now >= readingLandsAtMs_) {
        readingLandsAtMs_ = now + publishDelay().count();
    }
    pendingReading_ = state;
    host().publish(state);
}

bool YouTubeDriver::readingPending() const
{
    // The waiting reading is not cleared when it lands; the time comparison retires it. At exactly
    // readingLandsAtMs_ it no longer counts as waiting, which agrees with the >= that opens the
    // next window in publishReading.
    return pendingReading_ && host().clock().nowMs() < readingLandsAtMs_;
}

const PlayerState& YouTubeDriver::latest() const
{
    // The reference points either into pendingReading_ or at the host's own state, so a caller
    // that wants to change the state, or keep it past the next publish, has to take a copy.
    return readingPending() ? *pendingReading_ : host().displayState();
}

void YouTubeDriver::showNow(const PlayerState& state)
{
    // Inside an open window publishReading keeps the landing time, so the change travels with the
    // reading that was already due.
    if (readingPending()) {
        publishReading(state);
    } else {
        host().show(state);
    }
}

// ---------------------------------------------------------------- the track transition

void YouTubeDriver::beginTrackTransition(const QString& reason, const std::optional<QString>& target, bool force)
{
    if (!host().isSelected()) {
        return;
    }
    const QString wanted = target ? target->trimmed() : QString();
    // A running transition keeps its start time, baseline and reason, so a stream of reports
    // cannot push its timeout back. Only a newer, non-empty target is taken over. With force the
    // whole record is built afresh.
    if (transition_.loading && !force) {
        if (!wanted.isEmpty()) {
            transition_.target = wanted;
        }
        return;
    }
    PlayerState shown = latest();
    // The baseline is what was on display before the change: the video id when the address holds
    // one, otherwise the address itself. confirmsTransition later gets it to judge whether a
    // sample really shows something new.
    const QString baseline = Normalizer::extractVideoID(shown.url.trimmed()).value_or(shown.url).trimmed();
    // Replacing the whole record also drops the soft-timeout mark of an earlier transition, so
    // decorate treats this one as loading again.
    transition_ = Transition{true, host().clock().nowMs(), baseline,
                             wanted.isEmpty() ? std::nullopt : std::optional(wanted), false, reason};
    // The reports and polls also look at the time, but a tab that says
    // nothing must not keep the loading look past its 4.3 s.
    transitionTimeout_ =
        host().clock().after(Clock::Duration(kTransitionTimeoutMs), [this] { maybeHandleTransitionTimeout(); });
    shown.pending = true;
    shown.metaLoading = true;
    // A title already on display stays during the change; the placeholder only fills a blank one.
    if (shown.track.trimmed().isEmpty()) {
        shown.track = QStringLiteral("Loading...");
    }
    showNow(shown);
    logLine(QStringLiteral("youtube transition start reason=%1 baseline=%2 target=%3")
                .arg(reason, baseline, wanted));
}

// Ends a transition in one of two ways. A soft timeout keeps baseline, target and reason and
// leaves metaLoading on, so that a later reading can still confirm the track. A full end, whether
// confirmed or failed, takes the confirmed id as the next baseline, or an empty one, and forgets
// the target.
void YouTubeDriver::finishTrackTransition(bool softTimeout, const QString& reason,
                                          const std::optional<QString>& confirmedVideoID)
{
    // Copied before the full end clears transition_.reason, because the nudge further down depends
    // on how the transition began.
    const QString startReason = transition_.reason;
    transition_.loading = false;
    transition_.softTimedOut = softTimeout;
    if (!softTimeout) {
        transition_.baseline = confirmedVideoID ? confirmedVideoID->trimmed() : QString();
        transition_.target.reset();
        transition_.reason.clear();
    }
    PlayerState shown = latest();
    shown.pending = false;
    shown.metaLoading = softTimeout;
    showNow(shown);
    if (softTimeout) {
        logLine(QStringLiteral("youtube transition soft-timeout reason=") + reason);
        // Ask again: the video may have come without a word.
        host().run([this](std::stop_token alive) -> QCoro::Task<void> {
            if (!host().isSelected()) {
                co_return;
            }
            if (YouTubeBridgeLink* bridge = link()) {
                // The request goes out first and the poll follows 600 ms later, which leaves the
                // tab that long to answer by itself.
                bridge->requestState();
            }
            co_await host().clock().sleep(Clock::Duration(600), alive);
            // The sleep may have ended because the token was stopped, so this is checked before
            // the driver is used again.
            if (alive.stop_requested()) {
                co_return;
            }
            co_await pollState(alive);
        });
        return;
    }
    logLine(QStringLiteral("youtube transition complete reason=") + reason);
    // Only a confirmed address gets the nudge: a failed open has nothing to play.
    if (startReason == QLatin1String("open-url") && reason.startsWith(QLatin1String("confirmed-"))
        && shown.state != QLatin1String("playing")) {
        // A page that loaded the address but settled paused gets one nudge.
        host().run([this](std::stop_token alive) -> QCoro::Task<void> {
            co_await host().clock().sleep(Clock::Duration(250), alive);
            // The state is read again after the 250 ms, since the page may have started playing by
            // itself in the meantime.
            if (alive.stop_requested() || !host().isSelected()
                || latest().state == QLatin1String("playing")) {
                co_return;
            }
            logLine(QStringLiteral("post-transition play nudge (load settled paused)"));
            co_await sendAwaitAckWithRetry(YouTubeCommand::of(Kind::playWithoutFocus), 2.0, 0.18, false,
                                           Run{alive, alive});
        });
    }
}

void YouTubeDriver::decorate(PlayerState& state, const YouTubeTabState& telemetry)
{
    // The transition is brought up to date from this reading first, so a reading that confirms the
    // new track is not itself marked as loading. After a soft timeout pending goes off while
    // metaLoading stays on; with no transition the state passes through unchanged.
    updateTrackTransition(telemetry);
    if (transition_.loading) {
        state.pending = true;
        state.metaLoading = true;
        if (state.track.trimmed().isEmpty()) {
            state.track = QStringLiteral("Loading...");
        }
    } else if (transition_.softTimedOut) {
        state.pending = false;
        state.metaLoading = true;
    }
}

// Runs start, timeout and confirmation in that order on each sample, so a single sample can both
// begin a transition and complete it. A sample that arrives late may first cause the soft timeout
// and then still confirm, because the last check accepts both phases.
void YouTubeDriver::updateTrackTransition(const YouTubeTabState& sample)
{
    const QString reason = YouTubeStatePolicy::eventWord(sample.eventReason);
    const QString shownURL = latest().url.trimmed();
    const QString shownVideo = Normalizer::extractVideoID(shownURL).value_or(shownURL).trimmed();
    const QString sampleURL = sample.url.trimmed();
    const QString sampleVideo = YouTubeURLPolicy::stateVideoID(sample, sample.url).trimmed();
    // Both ids must be known. With nothing on display yet, the first video to appear is not a
    // change by this test.
    const bool videoChanged = !sampleVideo.isEmpty() && !shownVideo.isEmpty() && sampleVideo != shownVideo;
    const bool urlChanged = !sampleURL.isEmpty() && sampleURL != shownURL;
    // A different address with the same video, such as one with another time parameter, starts a
    // transition only when the event reason counts as navigation.
    if (videoChanged
        || (YouTubeURLPolicy::isYouTubeNavigationReason(sample.eventReason.value_or(QString()).trimmed())
            && urlChanged)) {
        beginTrackTransition(reason.isEmpty() ? QStringLiteral("state-change") : reason,
                             sampleVideo.isEmpty() ? std::nullopt : std::optional(sampleVideo), false);
    }
    maybeHandleTransitionTimeout();
    if ((transition_.loading || transition_.softTimedOut)
        && YouTubeStatePolicy::confirmsTransition(sample, sampleVideo, transition_.target, transition_.baseline)) {
        finishTrackTransition(false,
                              QStringLiteral("confirmed-") + (reason.isEmpty() ? QStringLiteral("state") : reason),
                              sampleVideo);
    }
}

void YouTubeDriver::maybeHandleTransitionTimeout()
{
    // Reached from the timer and from samples; whichever comes first turns loading off, so the
    // other does nothing. The comparison is >= because the timer runs for the same length: a start
    // at 10000 with 4300 ms must already count at 14300.
    if (transition_.loading && host().clock().nowMs() - transition_.startedAtMs >= kTransitionTimeoutMs) {
        finishTrackTransition(true, QStringLiteral("timeout-") + transition_.reason);
    }
}

// ---------------------------------------------------------------- the ad

void YouTubeDriver::setAdPlaying(bool isAd)
{
    const bool changed = isAdPlaying_ != isAd;
    // Stored before noteAdSkip runs, because that call hands the flag on to the policy.
    isAdPlaying_ = isAd;
    // The end of an ad resets its length and skip offer, so neither carries over into the next ad.
    if (!isAd) {
        adLength_ = 0;
        noteAdSkip(YouTubeAdSkip::none, std::nullopt);
    }
    if (changed) {
        host().statusInputsChanged();
    }
}

void YouTubeDriver::noteAdSkip(YouTubeAdSkip skip, std::optional<int> seconds)
{
    if (YouTubeStatePolicy::noteAdSkip(adSkip_, isAdPlaying_, skip, seconds, host().clock().nowMs())) {
        host().statusInputsChanged();
    }
}

// Publishes a mixed reading: title, artist, artwork and address come from the song, while play
// state, position and any known duration come from the tab showing the ad.
void YouTubeDriver::applyAdSuppressedState(const YouTubeTabState& telemetry, bool playing, const QString& source)
{
    if (!host().isSelected()) {
        return;
    }
    // The song the user chose stays on display under the ad.
    const PlayerState& shown = latest();
    std::optional<PlayerState> held;
    // The order is the preference: the last state without an ad, then what is on display, then the
    // cache. The first with meaningful metadata wins; if none has it, the displayed fields stay.
    for (const std::optional<PlayerState>& candidate : {lastNonAdState_, std::optional(shown), cache_}) {
        if (candidate && YouTubeURLPolicy::hasMeaningfulYouTubeMetadata(*candidate)) {
            held = candidate;
            break;
        }
    }
    PlayerState s = shown;
    if (held) {
        s.track = held->track;
        s.artist = held->artist;
        s.album = held->album;
        s.artPath = held->artPath;
        s.artURL = held->artURL;
        s.appleURL = held->appleURL;
        s.refreshURL = held->refreshURL;
    }
    // The address falls back in steps: the held song's, then the displayed one, and the tab's own
    // only when both are blank.
    if (held && !held->url.trimmed().isEmpty()) {
        s.url = held->url.trimmed();
    } else if (s.url.trimmed().isEmpty()) {
        s.url = telemetry.url;
    }
    // Anything but a finite, positive duration during an ad becomes 0. This also keeps NaN out of
    // adLength_, which would differ from itself and notify the host on every reading.
    const double length = std::isfinite(telemetry.duration) && telemetry.duration > 0 && isAdPlaying_
        ? telemetry.duration
        : 0.0;
    if (length != adLength_) {
        adLength_ = length;
        host().statusInputsChanged();
    }
    noteAdSkip(telemetry.adSkip, telemetry.adSkipIn);
    s.state = word(playing);
    // A negative time is raised to zero, so -0.5 is published as 0.
    s.position = std::max(telemetry.currentTime, 0.0);
    if (telemetry.duration > 0) {
        s.duration = telemetry.duration;
    }
    s.updated = host().clock().nowMs();
    s.pending = transition_.loading;
    s.metaLoading = transition_.loading || transition_.softTimedOut;
    publishReading(s.withFiniteTimes());
    host().logPoll(QStringLiteral("youtube[%1-ad]: metadata preserved").arg(source));
}

bool YouTubeDriver::adShowsTab() const
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge) {
        return false;
    }
    // With Chrome commands active, the source of the last state decides; if there is none,
    // everything but an intended Safari counts as Chrome. Without them only a state that came from
    // Chrome gives true, since an empty optional never equals a value.
    const std::optional<YouTubeBrowser> from = bridge->lastStateSource();
    if (bridge->chromeCommandsActive()) {
        if (from) {
            return *from == YouTubeBrowser::chrome;
        }
        return bridge->effectiveIntendedBrowser() != YouTubeBrowser::safari;
    }
    return from == YouTubeBrowser::chrome;
}

void YouTubeDriver::showTabForSkip()
{
    YouTubeBridgeLink* bridge = link();
    if (!host().isSelected() || !isAdPlaying_ || adSkip_.skip != YouTubeAdSkip::available || !bridge) {
        logLine(QStringLiteral("Open YouTube on the ad cover ignored: YouTube is not showing its Skip"));
        return;
    }
    logLine(QStringLiteral("user tapped Open YouTube on the ad cover: bringing the ad's browser forward"));
    bridge->showYouTubeTabForPerson();
}

void YouTubeDriver::showControlMessage(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Blank text leaves the current message and its timer alone.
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
    // The timer is cancelled before the message goes, so it cannot fire later for a message that
    // has already been removed. The host is told only if one was showing.
    controlMessageExpiry_.cancel();
    if (controlMessage_) {
        controlMessage_.reset();
        host().statusInputsChanged();
    }
}

void YouTubeDriver::showNotConnected(bool asleep)
{
    // The sleeping-tab hint is shown before the stand-down check, so that check only holds back
    // the general message.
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

namespace larkspin {

std::optional<StatusDisplay> YouTubeDriver::chromeYouTubeStatus() const
{
    YouTubeBridgeLink* bridge = link();
    if (!bridge || !bridge->safariRecoveryStandsDown()) {
        return YouTubeStatePolicy::chromeYouTubeStatus(status_, false, false, QString());
    }
    // Only seen and browserName are used here, so the search for a running browser is skipped.
    const ChromeFacts facts = chromeFacts(false);
    return YouTubeStatePolicy::chromeYouTubeStatus(status_, true, bridge->hasChromeConnection() || facts.seen,
                                                 facts.browserName);
}

} // namespace larkspin

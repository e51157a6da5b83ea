/*
 * Turns what the YouTube tab reports into the display, the status and a cached state on file.
 * Reports arrive by subscription or are picked up by the poll; a policy works on a snapshot from
 * facts() and returns new memory, effects and one write, which carryOut applies in order. A polled
 * report may need a second stage, finishResolution, which adds artwork and transition marks.
 * Beside this, a heartbeat every five seconds asks a quiet tab for its state or pauses a display
 * that wrongly says playing, and rests while there is nothing to reach. Nearly every path first
 * checks that YouTube is the selected source.
 */
#include "nowplaying/drivers/YouTubeTabStateResolver.h"

#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"
#include "nowplaying/drivers/YouTubeRepeatControl.h"
#include "nowplaying/drivers/YouTubeTransitionDisplay.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

namespace State = YouTubeStatePolicy;
namespace Report = YouTubeTabReportPolicy;
namespace Display = YouTubeDisplayPolicy;
using namespace YouTubeDriverDetail;

namespace {

// Text of spaces alone counts as blank, so it neither overwrites nor blocks a cached value in
// fallbackState.
bool blankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

constexpr Clock::Duration kHeartbeatBeat = std::chrono::seconds(5);

} // namespace

YouTubeTabStateResolver::YouTubeTabStateResolver(YouTubeConnection& connection, SettingsStore& settings,
                                                 YouTubeTransitionDisplay& display, YouTubeRepeatControl& repeat,
                                                 YouTubeCatalogueArtwork::Hooks artwork)
    : c_(connection)
    , settings_(settings)
    , display_(display)
    , repeat_(repeat)
    , artwork_(connection, std::move(artwork), [this](const PlayerState& state) { saveCache(state); })
{
}

// Both connections have the controller as their context, not this object, so they would outlive it
// and call into freed memory unless cut here. The heartbeat loop is stopped for the same reason.
YouTubeTabStateResolver::~YouTubeTabStateResolver()
{
    QObject::disconnect(following_);
    QObject::disconnect(statusFollowing_);
    stopHeartbeat();
}

void YouTubeTabStateResolver::followTabStates()
{
    YouTubeController* c = c_.controller();
    // Called on every poll and beat, so the same controller must not be subscribed to twice. With
    // no controller the old subscription stays until a different one appears.
    if (!c || followed_ == c) {
        return;
    }
    QObject::disconnect(following_);
    QObject::disconnect(statusFollowing_);
    followed_ = c;
    following_ = c->subscribeToState(c, [this](const YouTubeTabState& state) { applyLiveUpdate(state); });
    if (YouTubeBridgeLink* bridge = c_.link()) {
        statusFollowing_ =
            QObject::connect(bridge, &YouTubeBridgeLink::statusChanged, c, [this] { wakeHeartbeatIfNeeded(); });
    }
}

// Opens the quiet window after a command. Its end travels in facts() to the policies, and liveRoad
// weighs it for each pushed report; a value of 0 means no window.
void YouTubeTabStateResolver::commandSent()
{
    ignoreHeartbeatUntilMs_ = c_.clock().nowMs() + Report::kQuietWindowMs;
}

// Keeps the expected playing state with its time, so that the policies can weigh later reports
// against it and judge how old it is.
void YouTubeTabStateResolver::notePrediction(bool playing)
{
    memory_.optimistic = {playing, c_.clock().nowMs()};
}

// ---------------------------------------------------------------- the report's outcome

Report::Facts YouTubeTabStateResolver::facts() const
{
    // Filled by position, so the order must match the fields of Facts. The values hold for this
    // moment only; a caller that changes memory_ or the display needs new facts afterwards.
    return Report::Facts{c_.display().upcoming(),
                         memory_,
                         cache_,
                         settings_.artworkSource() == ArtworkSource::apple,
                         c_.status(),
                         c_.clock().nowMs(),
                         ignoreHeartbeatUntilMs_};
}

// Memory is updated first, so cache_ holds the new state even when encoding fails and the file
// keeps its former content.
void YouTubeTabStateResolver::saveCache(const PlayerState& state)
{
    cache_ = state;
    if (const std::optional<QByteArray> bytes = PlayerStateFile::encode(state)) {
        c_.host().writeStateFile(QLatin1String(cacheFileName), *bytes);
    }
}

void YouTubeTabStateResolver::applyLiveUpdate(const YouTubeTabState& state)
{
    if (!c_.host().isSelected()) {
        return;
    }
    // What shows before the transition takes the report: the states built
    // from the report start from it.
    Report::Facts known = facts();
    // The road is worked out here as well because only a track report may move the transition
    // display. It uses the time and quiet window from the same facts that live() receives, so both
    // decide on equal ground.
    const Report::Road road = Report::liveRoad(state, known.nowMs, known.quietUntilMs);
    Display::Transition marks = Display::Transition::unchanged;
    if (road == Report::Road::track) {
        marks = display_.takeReport(state);
    }
    carryOut(Report::live(state, marks, known), state);
}

void YouTubeTabStateResolver::resolveState(const YouTubeTabState& state, const QString& source)
{
    if (!c_.host().isSelected()) {
        return;
    }
    // No transition marks are taken here, unlike for a live report; finishResolution takes them if
    // the policy asks for that stage.
    carryOut(Report::polled(state, source, facts()), state);
}

// Applies a policy result: memory first, then the effects with the write slotted in among them,
// then the second stage if there is one. With three effects and writeAfter 1 the order is effect
// 0, write, effects 1 and 2. The write happens exactly once.
void YouTubeTabStateResolver::carryOut(const Report::Taken& taken, const YouTubeTabState& state)
{
    memory_ = taken.memory;
    for (std::size_t i = 0; i < taken.effects.size(); ++i) {
        if (i == taken.writeAfter) {
            write(taken.write);
        }
        carryOut(taken.effects[i], state);
    }
    // Covers a write that belongs after the last effect, and an empty effect list, where the loop
    // never runs.
    if (taken.writeAfter >= taken.effects.size()) {
        write(taken.write);
    }
    if (taken.resolution) {
        finishResolution(*taken.resolution, state);
    }
}

void YouTubeTabStateResolver::carryOut(const Report::Effect& effect, const YouTubeTabState& state)
{
    using Kind = Report::Effect::Kind;
    // There is no default branch, so a kind without a case here would be dropped without a sign.
    switch (effect.kind) {
    case Kind::status:
        c_.setStatus(effect.status);
        break;
    case Kind::adPlaying:
        display_.setAdPlaying(effect.flag);
        break;
    case Kind::observeRepeat:
        repeat_.observe(state);
        break;
    case Kind::recordURL:
        YouTubeActionPolicy::record(history_, effect.text);
        break;
    case Kind::log:
        c_.log(effect.text);
        break;
    case Kind::logPoll:
        c_.host().logPoll(effect.text);
        break;
    case Kind::forgetArtwork:
        artwork_.forget();
        break;
    // The display gets three states to cover the ad with: the last one written in full, the one
    // showing now and the cached one. The first and last can be empty.
    case Kind::cover:
        display_.applyAdSuppressedState(state, effect.flag, effect.text,
                                        {lastNonAdState_, std::optional(c_.display().upcoming()), cache_});
        break;
    }
}

// Only a full publish moves lastNonAdState_ and the cache. A position-only update reaches the
// display without rewriting the state file, and a state shown in place never becomes the one to
// fall back on.
void YouTubeTabStateResolver::write(const Report::Write& write)
{
    switch (write.how) {
    case Report::How::nothing:
        break;
    case Report::How::showInPlace:
        c_.display().showInPlaceOfReading(write.state);
        break;
    case Report::How::positionOnly:
        c_.display().publish(write.state);
        break;
    case Report::How::publish:
        c_.display().publish(write.state);
        lastNonAdState_ = write.state;
        saveCache(write.state);
        break;
    }
}

// The second stage of a polled report. Apple artwork is looked up only when that source is chosen
// and the report allows it. The cache is asked first, then an update is started if needed, and
// only after that is the artwork asked whether it has settled.
void YouTubeTabStateResolver::finishResolution(const Report::Resolution& resolution, const YouTubeTabState& state)
{
    Report::ArtworkFacts artwork;
    const bool apple = settings_.artworkSource() == ArtworkSource::apple;
    if (apple && resolution.lookupAllowed) {
        const State::TrackArtist& named = resolution.named;
        artwork.cached = artwork_.acceptedFromCache(named.track, named.artist, resolution.trackKey, resolution.identity);
        artwork_.updateIfNeeded(named.track, named.artist, resolution.url, resolution.videoID, resolution.trackKey,
                                resolution.identity);
    }
    artwork.settled = apple && artwork_.settled(resolution.trackKey, resolution.identity);
    const Display::Transition marks = display_.takeReport(state);
    // Facts are read anew because carryOut has already replaced memory_. The result replaces it
    // whole again, so older facts would build on the memory from before the first stage.
    const Report::Resolved resolved = Report::resolved(resolution, artwork, marks, facts());
    memory_ = resolved.memory;
    for (const Report::Effect& effect : resolved.effects) {
        carryOut(effect, state);
    }
    write(resolved.write);
}

// Builds the idle state to show when no tab can be read. If the display has no track, no artist
// and no YouTube URL, the cached texts replace its own; otherwise the cache only fills blank
// artwork and link fields. When another source is selected the display's state comes back
// untouched.
PlayerState YouTubeTabStateResolver::fallbackState() const
{
    PlayerState s = c_.display().upcoming();
    if (!c_.host().isSelected()) {
        return s;
    }
    const bool usable = !blankText(s.track) || !blankText(s.artist) || YouTubeURLPolicy::isYouTubeURL(s.url);
    if (cache_) {
        const PlayerState& c = *cache_;
        const auto take = [](QString& field, const QString& value) {
            if (!blankText(value)) {
                field = value;
            }
        };
        const auto fill = [](QString& field, const QString& value) {
            if (blankText(field)) {
                field = value;
            }
        };
        if (!usable) {
            take(s.track, c.track);
            take(s.artist, c.artist);
            take(s.album, c.album);
            fill(s.url, c.url);
        }
        fill(s.artPath, c.artPath);
        fill(s.artURL, c.artURL);
        fill(s.appleURL, c.appleURL);
        fill(s.refreshURL, c.refreshURL);
    }
    // Without a real title the artwork would belong to nothing, so even what the cache just filled
    // in is removed. A track of " youtube " counts as no title too, because the comparison trims
    // it and ignores case.
    if (blankText(s.track) || s.track.trimmed().compare(QLatin1String("YouTube"), Qt::CaseInsensitive) == 0) {
        s.artPath = QLatin1String(DriverHost::artworkClearMarker);
        s.artURL.clear();
        s.appleURL.clear();
    }
    s.state = QStringLiteral("idle");
    s.pending = false;
    s.metaLoading = false;
    s.userVisible = false;
    s.userHidden = false;
    return s;
}

// ---------------------------------------------------------------- the poll and the heartbeat

QCoro::Task<void> YouTubeTabStateResolver::pollState(std::stop_token alive)
{
    // Runs before the selection check, so the subscription exists even while another source is
    // selected; applyLiveUpdate drops the reports that come in meanwhile.
    followTabStates();
    if (!c_.host().isSelected()) {
        co_return;
    }
    wakeHeartbeatIfNeeded();
    display_.maybeHandleTransitionTimeout();
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        co_return;
    }
    const qint64 now = c_.clock().nowMs();
    // A last state that is still usable is resolved at once and ends the poll. One that is not
    // only triggers a request, and the poll goes on to find out whether there is a tab at all.
    if (const std::optional<YouTubeTabState> last = bridge->lastState()) {
        const State::PollUse use =
            State::pollUse(now - last->updatedAtMs, last->playing, YouTubeURLPolicy::isYouTubeURL(last->url));
        if (use != State::PollUse::none) {
            resolveState(*last, State::pollSourceWord(use));
            // The link is fetched again because resolving runs effects and display writes that may
            // have changed it.
            if (use != State::PollUse::bridge && (bridge = c_.link())) {
                bridge->requestState();
            }
            co_return;
        }
        bridge->requestState();
    }
    const PlayerState& shown = c_.display().upcoming();
    const auto status = bridge->status();
    // Playing seen 4 s ago keeps the display as it is; from 6 s on the poll goes on to look for a
    // tab.
    if (shown.state == QLatin1String("playing") && YouTubeURLPolicy::isYouTubeURL(shown.url)
        && now - memory_.smoothing.playingTrueAtMs < 6000) {
        // A short loss of contact does not stop a playing display.
        if (status.connected) {
            c_.setStatus(YouTubeModeStatus::noTab);
            bridge->requestState();
        } else {
            c_.setStatus(YouTubeModeStatus::notConnected);
            bridge->reconnectExtensionIfNeeded();
        }
        c_.host().logPoll(QStringLiteral("youtube: holding recent playing state while reconnecting"));
        co_return;
    }
    const bool inTransition = display_.inTransition();
    const bool hasTab = co_await bridge->hasAnyYouTubeTabOpen(inTransition ? 1200 : 2500);
    // The wait may have outlived the coordinator, the link or the selection. The stop token is
    // tested first so that no member is touched after a stop, and the bridge pointer from before
    // the wait is replaced.
    if (alive.stop_requested() || !(bridge = c_.link()) || !c_.host().isSelected()) {
        co_return;
    }
    // Goes by the transition as it was before the wait. An open tab means the new video may still
    // report, so nothing is published yet.
    if (inTransition && hasTab) {
        bridge->requestState();
        c_.host().logPoll(QStringLiteral("youtube: waiting for transition update"));
        co_return;
    }
    if (inTransition) {
        c_.setStatus(YouTubeModeStatus::noTab);
        display_.setAdPlaying(false);
        display_.finishTrackTransition(false, QStringLiteral("no-tab-during-transition"));
        c_.display().publish(fallbackState());
        c_.host().logPoll(QStringLiteral("youtube: no state (status=noTab, transition=true, hasTab=false)"));
        co_return;
    }
    const auto reached = bridge->status();
    if (hasTab) {
        const std::optional<YouTubeTabState> last = bridge->lastState();
        // An age of -1 stands for no state, and the range check below also rejects a stamp from
        // the future. A YouTube state 8 s old counts as recent and gives ok even with the bridge
        // down; the reconnect is still tried.
        const qint64 age = last ? c_.clock().nowMs() - last->updatedAtMs : -1;
        const bool recent = last && YouTubeURLPolicy::isYouTubeURL(last->url) && age >= 0 && age < 12'000;
        c_.setStatus(recent || reached.connected || reached.ready ? YouTubeModeStatus::ok
                                                                  : YouTubeModeStatus::notConnected);
        if (!(reached.connected && reached.ready)) {
            bridge->reconnectExtensionIfNeeded();
        }
        bridge->requestState();
        c_.host().logPoll(QStringLiteral("youtube: no state (status=%1, hasTab=true)").arg(toString(c_.status())));
        co_return;
    }
    c_.setStatus(YouTubeModeStatus::noTab);
    display_.setAdPlaying(false);
    // Asked again, since a transition may have begun during the wait.
    if (display_.inTransition()) {
        display_.finishTrackTransition(false, QStringLiteral("no-tab"));
    }
    // Published directly and not through write, so the idle state does not replace the last video
    // in the cache or in lastNonAdState_.
    c_.display().publish(fallbackState());
    if (reached.connected) {
        bridge->requestState();
    } else {
        bridge->reconnectExtensionIfNeeded();
    }
    c_.host().logPoll(QStringLiteral("youtube: no state (status=%1, hasTab=false)").arg(toString(c_.status())));
}

// One run of the heartbeat. The stop source is shared between this coroutine and heartbeatStop_,
// so it stays valid when the resolver lets go of it.
QCoro::Task<void> YouTubeTabStateResolver::heartbeatLoop(std::stop_token alive, std::shared_ptr<std::stop_source> stop,
                                                        Clock::Duration firstBeat)
{
    // Stops with the coordinator, and when YouTube is left.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    const std::stop_token stopped = stop->get_token();
    for (Clock::Duration wait = firstBeat;; wait = kHeartbeatBeat) {
        co_await c_.clock().sleep(wait, stopped);
        // Only the local token is read after the wait, because the resolver may be gone once a
        // stop was requested.
        if (stopped.stop_requested()) {
            co_return;
        }
        // The run may rest only while it is still the current one. If it was stopped or replaced
        // during the tick, changing these fields would disturb its successor.
        if (heartbeatTick() && heartbeatStop_ == stop) {
            heartbeatStop_.reset();
            heartbeatResting_ = true;
            co_return;
        }
    }
}

// Does one beat and returns true only when the bridge is out of reach and nothing shows as
// playing, which lets the loop rest. An unselected source or a missing link returns false, so the
// beats go on.
bool YouTubeTabStateResolver::heartbeatTick()
{
    if (!c_.host().isSelected()) {
        return false;
    }
    followTabStates();
    YouTubeBridgeLink* bridge = c_.link();
    if (!bridge) {
        return false;
    }
    const auto status = bridge->status();
    const qint64 now = c_.clock().nowMs();
    // Without any state the stamp is 0, so the age equals the current time and the tab counts as
    // long silent.
    const qint64 age = now - stampOf(bridge->lastState());
    const PlayerState& shown = c_.display().upcoming();
    const bool reachable = status.connected || status.ready;
    const bool playing = shown.state == QLatin1String("playing");
    const State::Heartbeat beat =
        State::heartbeat(reachable, playing, YouTubeURLPolicy::isYouTubeURL(shown.url), age);
    if (beat == State::Heartbeat::nothing) {
        return !reachable && !playing;
    }
    if (beat == State::Heartbeat::request) {
        bridge->requestState();
        return false;
    }
    // A display that says playing while the tab has been silent for 12 s.
    PlayerState paused = shown;
    paused.state = QStringLiteral("paused");
    paused.updated = now;
    // Shown in place, so the cache and lastNonAdState_ keep the state from the last full report.
    c_.display().showInPlaceOfReading(paused);
    display_.clearTransientLoading(false);
    c_.setStatus(YouTubeModeStatus::tabSuspended);
    if (beat == State::Heartbeat::pauseAndRequest) {
        c_.log(QStringLiteral("youtube tab silent while connected; UI resynced to paused (state age %1ms)").arg(age));
        bridge->requestState();
    } else {
        c_.log(QStringLiteral("youtube bridge lost; UI resynced to paused (state age %1ms)").arg(age));
    }
    // At least one more beat follows a forced pause; resting is decided afresh there.
    return false;
}

// Does nothing while a loop runs or rests. A resting one must be woken through
// wakeHeartbeatIfNeeded, which keeps to the beat times counted from the origin set here.
void YouTubeTabStateResolver::startHeartbeat()
{
    if (heartbeatStop_ || heartbeatResting_) {
        return;
    }
    heartbeatOriginMs_ = c_.clock().nowMs();
    runHeartbeat(kHeartbeatBeat);
}

void YouTubeTabStateResolver::runHeartbeat(Clock::Duration firstBeat)
{
    auto stop = std::make_shared<std::stop_source>();
    // Stored before the loop starts, because the loop compares its own source with this field to
    // know whether it is current.
    heartbeatStop_ = stop;
    c_.host().run([this, stop, firstBeat](std::stop_token alive) {
        return heartbeatLoop(std::move(alive), stop, firstBeat);
    });
}

void YouTubeTabStateResolver::wakeHeartbeatIfNeeded()
{
    if (!heartbeatResting_ || !c_.host().isSelected()) {
        return;
    }
    YouTubeBridgeLink* bridge = c_.link();
    const bool reachable = bridge && (bridge->status().connected || bridge->status().ready);
    // The reverse of the condition for resting, so a woken loop has something to do. Status
    // changes and every poll lead here.
    if (!reachable && c_.display().upcoming().state != QLatin1String("playing")) {
        return;
    }
    heartbeatResting_ = false;
    // The beats fall where they would have without the rest; one due now
    // beats now.
    const qint64 beat = kHeartbeatBeat.count();
    // With the origin at 0 and the time at 12000, 5000 - 2000 leaves 3000, so the beat falls at
    // 15000. At exactly 10000 the inner result is 5000, which the outer remainder turns into 0.
    runHeartbeat(Clock::Duration((beat - (c_.clock().nowMs() - heartbeatOriginMs_) % beat) % beat));
}

void YouTubeTabStateResolver::stopHeartbeat()
{
    heartbeatResting_ = false;
    // The field is emptied before the stop is requested, since the request may run callbacks at
    // once and they must already find no current loop.
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(heartbeatStop_, nullptr)) {
        stop->request_stop();
    }
}

// ---------------------------------------------------------------- the state file, entry, reset, closed tab

void YouTubeTabStateResolver::cacheLoaded(const PlayerState& state)
{
    // Set directly and not through saveCache, which would write the state just read back to the
    // file.
    cache_ = state;
    // The last video before the quit is where a step back starts.
    if (!state.url.trimmed().isEmpty()) {
        memory_.lastYouTubeURL = state.url;
        YouTubeActionPolicy::record(history_, state.url);
    }
}

// Notes a URL the user chose before the tab has reported it. Memory and history take it as given;
// the cache takes it without the autoplay parameter, and only if it is a YouTube page other than
// the bare home page, so going home does not lose the last video.
void YouTubeTabStateResolver::rememberChosenURL(const QString& url)
{
    memory_.lastYouTubeURL = url;
    YouTubeActionPolicy::record(history_, url);
    const QString clean = YouTubeURLPolicy::stripAutoplayParam(url.trimmed());
    if (!YouTubeURLPolicy::isYouTubeURL(clean) || YouTubeURLPolicy::isBareYouTubeHome(clean)) {
        return;
    }
    // The other cached fields stay; an empty cache starts from an idle state.
    PlayerState state = cache_.value_or(PlayerState{});
    if (!cache_) {
        state.state = QStringLiteral("idle");
    }
    state.url = clean;
    state.ytTabURL = clean;
    state.updated = c_.clock().nowMs();
    saveCache(state);
}

// Prepares for YouTube becoming the source. The cached video, if its URL is a YouTube one, becomes
// the last known state and the latest history entry; otherwise a leftover state is dropped so that
// it cannot cover an ad.
void YouTubeTabStateResolver::entered()
{
    if (cache_ && YouTubeURLPolicy::isYouTubeURL(cache_->url)) {
        memory_.lastYouTubeURL = cache_->url;
        lastNonAdState_ = cache_;
        YouTubeActionPolicy::record(history_, cache_->url);
    } else {
        lastNonAdState_.reset();
    }
    ignoreHeartbeatUntilMs_ = 0;
}

void YouTubeTabStateResolver::artworkSourceChanged()
{
    // Cleared so that the next report is judged without the signature formed under the former
    // artwork source.
    memory_.lastSignature.reset();
    artwork_.sourceChanged(settings_.artworkSource() == ArtworkSource::apple);
}

// Forgets the videos, history and cache held in memory, then blanks the display if YouTube is
// selected. The state file is not written here, and the heartbeat keeps running.
void YouTubeTabStateResolver::reset()
{
    artwork_.forget();
    memory_.lastSignature.reset();
    memory_.lastYouTubeURL.clear();
    memory_.lastVideoID.reset();
    lastNonAdState_.reset();
    memory_.liveRefreshSignature.reset();
    memory_.liveRefreshAtMs = 0;
    history_ = {};
    memory_.smoothing = {};
    ignoreHeartbeatUntilMs_ = 0;
    cache_.reset();
    if (c_.host().isSelected()) {
        PlayerState s = c_.display().upcoming();
        s.track.clear();
        s.artist.clear();
        s.album.clear();
        s.artPath.clear();
        s.artURL.clear();
        s.appleURL.clear();
        s.url.clear();
        s.state = QStringLiteral("idle");
        s.pending = false;
        s.metaLoading = false;
        s.userVisible = false;
        s.userHidden = false;
        c_.display().showInPlaceOfReading(s);
    }
    if (YouTubeBridgeLink* bridge = c_.link()) {
        bridge->reconnectExtensionIfNeeded();
        // The request is scheduled after the reconnect and not made in the same call. The link is
        // looked up again then, because it may have changed.
        c_.host().after(Clock::Duration(0), [this] {
            if (YouTubeBridgeLink* b = c_.link()) {
                b->requestState();
            }
        });
    }
}

// Ends the same way as a poll that finds no tab, but at once and without asking the bridge.
void YouTubeTabStateResolver::tabClosed()
{
    if (!c_.host().isSelected()) {
        return;
    }
    c_.setStatus(YouTubeModeStatus::noTab);
    display_.setAdPlaying(false);
    if (display_.inTransition()) {
        display_.finishTrackTransition(false, QStringLiteral("chrome-tab-closed"));
    }
    c_.display().publish(fallbackState());
    c_.host().logPoll(
        QStringLiteral("youtube: chrome tab closed (status=%1, hasTab=false)").arg(toString(c_.status())));
}

} // namespace larkspin

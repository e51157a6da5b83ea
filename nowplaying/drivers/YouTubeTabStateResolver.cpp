#include "nowplaying/drivers/YouTubeTabStateResolver.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/YouTubeArtworkPolicy.h"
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
namespace Order = YouTubeTabOrderPolicy;
using namespace YouTubeDriverDetail;

namespace {

// The thumbnail of a video ID that has the form of one; none otherwise.
QString thumbnailOf(const QString& videoID)
{
    return YouTubeURLPolicy::youtubeThumbnailURL(QStringLiteral("https://www.youtube.com/watch?v=") + videoID)
        .value_or(QString());
}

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

YouTubeTabStateResolver::~YouTubeTabStateResolver()
{
    QObject::disconnect(following_);
    QObject::disconnect(statusFollowing_);
    stopHeartbeat();
}

void YouTubeTabStateResolver::followTabStates()
{
    YouTubeController* c = c_.controller();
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

void YouTubeTabStateResolver::commandSent()
{
    ignoreHeartbeatUntilMs_ = c_.clock().nowMs() + kQuietWindowMs;
}

void YouTubeTabStateResolver::notePrediction(bool playing)
{
    optimistic_ = {playing, c_.clock().nowMs()};
}

// ---------------------------------------------------------------- the quiet window

bool YouTubeTabStateResolver::heldBack(const YouTubeTabState& state) const
{
    // The bridge has ordered every report; what is left is the display's own
    // quiet window after a command it sent.
    return c_.clock().nowMs() < ignoreHeartbeatUntilMs_ && Order::isQuietReport(state);
}

bool YouTubeTabStateResolver::smoothedPlaying(const YouTubeTabState& state, const QString& url)
{
    const PlayerState& shown = c_.display().upcoming();
    const bool showsPlaying = shown.url.trimmed() == url && shown.state == QLatin1String("playing");
    return State::stabilizedPlaying(smoothing_, state.playing, url, state.currentTime,
                                    Order::eventWord(state.eventReason), Order::eventWord(state.eventOrigin),
                                    c_.clock().nowMs(), showsPlaying);
}

YouTubeStatePolicy::PositionInputs YouTubeTabStateResolver::positionInputs(const YouTubeTabState& state,
                                                                           const QString& url, const QString& videoID,
                                                                           const QString& trackKey,
                                                                           const QString& title,
                                                                           const QString& artist) const
{
    return State::PositionInputs{state.currentTime,
                                 state.duration,
                                 url,
                                 videoID,
                                 trackKey,
                                 title,
                                 artist,
                                 Order::eventWord(state.eventReason),
                                 Order::eventWord(state.eventOrigin),
                                 c_.clock().nowMs() < ignoreHeartbeatUntilMs_ + kPositionHoldMs};
}

void YouTubeTabStateResolver::recordObservedURL(const QString& url, const QString& source)
{
    if (State::settled(settle_, url, source, c_.clock().nowMs())) {
        YouTubeActionPolicy::record(history_, url);
    }
}

void YouTubeTabStateResolver::saveCache(const PlayerState& state)
{
    cache_ = state;
    if (const std::optional<QByteArray> bytes = PlayerStateFile::encode(state)) {
        c_.host().writeStateFile(QLatin1String(cacheFileName), *bytes);
    }
}

// ---------------------------------------------------------------- the live update

void YouTubeTabStateResolver::applyLiveUpdate(const YouTubeTabState& state)
{
    if (!c_.host().isSelected() || !YouTubeURLPolicy::isYouTubeURL(state.url) || heldBack(state)) {
        return;
    }
    const QString sampleURL = state.url.trimmed();
    const bool hasVideoID = state.videoID && !state.videoID->trimmed().isEmpty();
    if (!hasVideoID && YouTubeURLPolicy::isBareYouTubeHome(state.url)) {
        // The home page's preview plays under the song on display.
        display_.setAdPlaying(false);
        showAdCover(state, smoothedPlaying(state, sampleURL), QStringLiteral("home-feed-preview"));
        return;
    }
    c_.setStatus(YouTubeModeStatus::ok);
    display_.setAdPlaying(state.isAdPlaying);
    repeat_.observe(state);
    lastYouTubeURL_ = YouTubeURLPolicy::stripAutoplayParam(state.url);
    recordObservedURL(state.url, QStringLiteral("live"));
    const bool playing = smoothedPlaying(state, sampleURL);
    if (state.isAdPlaying) {
        showAdCover(state, playing, QStringLiteral("live"));
        return;
    }

    const PlayerState shown = c_.display().upcoming();
    const QString videoID = YouTubeURLPolicy::stateVideoID(state, state.url).trimmed();
    const QString shownURL = shown.url.trimmed();
    const QString shownVideo = Normalizer::extractVideoID(shown.url).value_or(shown.url).trimmed();
    const bool urlChanged = !sampleURL.isEmpty() && sampleURL != shownURL;
    const bool videoChanged = !videoID.isEmpty() && videoID != shownVideo;
    const TitleCleaner::YouTubeTrackAndArtist named = TitleCleaner::youtubeTrackAndArtist(state.title, state.channel);
    const QString cleanedTitle = TitleCleaner::cleanYouTubeTitle(state.title).trimmed();
    const QString track = named.track.trimmed();
    const QString artist = named.displayArtist.trimmed();
    const QString title = track.isEmpty() ? cleanedTitle : track;
    const QString titleKey = title.toLower();
    const bool titleMeaningful = !titleKey.isEmpty() && !YouTubeURLPolicy::isGenericYouTubeTitle(titleKey);
    const QString trackKey = YouTubeURLPolicy::youtubeTrackKey(videoID, title, artist, state.duration, sampleURL);
    const double position =
        State::resolvedPosition(positionInputs(state, sampleURL, videoID, trackKey, title, artist), shown);
    const QString shownTitleKey = TitleCleaner::clean(shown.track).trimmed().toLower();
    const bool shownTitleMeaningful =
        !shownTitleKey.isEmpty() && !YouTubeURLPolicy::isGenericYouTubeTitle(shownTitleKey);
    const QString artistKey = artist.toLower();
    const QString shownArtistKey = shown.artist.trimmed().toLower();
    const QString shownKey = shown.refreshURL.trimmed();
    const bool metadataChanged =
        titleMeaningful && (titleKey != shownTitleKey || (!artistKey.isEmpty() && artistKey != shownArtistKey));

    bool refresh = true;
    if (videoChanged) {
        // Another video: its address, thumbnail and title show at once.
        PlayerState s = shown;
        s.url = state.url;
        s.ytTabURL = state.url;
        const QString thumbnail = thumbnailOf(videoID);
        if (!thumbnail.isEmpty()) {
            s.artPath.clear();
            s.artURL = thumbnail;
        }
        s.metaLoading = thumbnail.isEmpty();
        if (settings_.artworkSource() == ArtworkSource::apple) {
            s.appleURL.clear();
        }
        if (!titleMeaningful) {
            s.track = QStringLiteral("Loading...");
            s.artist.clear();
            s.metaLoading = true;
        } else {
            s.track = title;
            if (!artist.isEmpty()) {
                s.artist = artist;
            }
        }
        if (!trackKey.trimmed().isEmpty()) {
            s.refreshURL = trackKey;
        }
        s.updated = c_.clock().nowMs();
        s = display_.decorated(s, state);
        c_.display().showInPlaceOfReading(s);
        lastSignature_.reset();
    } else if (!urlChanged && !shownKey.isEmpty() && (titleKey.isEmpty() || !shown.track.trimmed().isEmpty())
               && (trackKey.isEmpty() || trackKey == shownKey) && (!titleMeaningful || shownTitleMeaningful)) {
        refresh = metadataChanged; // the track on display: only its position and play state
    }

    if (refresh) {
        const QString logKey = titleKey + QLatin1Char('|') + artistKey;
        if (metadataChanged && logKey != lastLoggedMetadataKey_) {
            lastLoggedMetadataKey_ = logKey;
            c_.log(QStringLiteral("youtube metadata changed track=\"%1\" artist=\"%2\"")
                       .arg(named.track, named.displayArtist));
        }
        const QString signature = trackKey.isEmpty() ? videoID + QLatin1Char('|') + titleKey : trackKey;
        const qint64 now = c_.clock().nowMs();
        if (liveRefreshSignature_ == signature && now - liveRefreshAtMs_ <= 2000) {
            refresh = false;
        } else {
            liveRefreshSignature_ = signature;
            liveRefreshAtMs_ = now;
        }
    }

    PlayerState light = c_.display().upcoming();
    light.state = word(playing);
    light.position = position;
    if (state.duration > 0) {
        light.duration = state.duration;
    }
    light.updated = c_.clock().nowMs();
    light = display_.decorated(light, state);
    c_.display().showInPlaceOfReading(light.withFiniteTimes());
    if (refresh) {
        resolveState(state, QStringLiteral("bridge-live"));
    }
}

// ---------------------------------------------------------------- the full resolution

void YouTubeTabStateResolver::resolveState(const YouTubeTabState& state, const QString& source)
{
    if (!c_.host().isSelected() || heldBack(state)) {
        return;
    }
    const QString title = state.title.trimmed();
    const QString url = state.url.trimmed();
    if (!YouTubeURLPolicy::isYouTubeURL(url)) {
        return;
    }
    const QString videoID = YouTubeURLPolicy::stateVideoID(state, url);
    if (videoID.isEmpty()) {
        resolveNoVideo(source);
        return;
    }
    const qint64 now = c_.clock().nowMs();
    YouTubeModeStatus status = YouTubeModeStatus::ok;
    const QString policy = state.playbackPolicy.value_or(QString());
    if (policy == QLatin1String("autoplay-blocked")) {
        status = YouTubeModeStatus::autoplayBlocked;
    }
    if (policy == QLatin1String("muted-by-policy") && state.muted) {
        status = state.playing ? YouTubeModeStatus::mutedByPolicy : YouTubeModeStatus::autoplayBlocked;
    }
    c_.setStatus(status);
    if (const QString diagnostic = state.pauseDiagnostic.value_or(QString());
        !diagnostic.isEmpty() && diagnostic != lastPauseDiagnostic_) {
        lastPauseDiagnostic_ = diagnostic;
        c_.log(QStringLiteral("page playback: ") + diagnostic.left(160));
    }
    // A stale report's playing flag is not believed.
    YouTubeTabState sample = state;
    sample.playing = source != QLatin1String("bridge-stale") && state.playing;
    const State::Reconciled reconciled =
        State::reconcileOptimistic(optimistic_, smoothedPlaying(sample, url), state.updatedAtMs, now);
    if (reconciled.keptPrediction) {
        c_.log(QStringLiteral("youtube: stale sample (%1ms old) kept optimistic %2")
                   .arg(optimistic_.atMs - state.updatedAtMs)
                   .arg(word(reconciled.playing)));
    }
    const bool playing = reconciled.playing;
    display_.setAdPlaying(state.isAdPlaying);
    repeat_.observe(state);
    if (state.isAdPlaying) {
        showAdCover(state, playing, source);
        return;
    }
    const QString thumbnail = thumbnailOf(videoID);
    recordObservedURL(url, QStringLiteral("state-") + source);
    if (lastVideoID_ != videoID) {
        lastVideoID_ = videoID;
        artwork_.forget();
        liveRefreshSignature_.reset();
        liveRefreshAtMs_ = 0;
        if (c_.display().upcoming().artURL != thumbnail) {
            PlayerState s = c_.display().upcoming();
            s.artURL = thumbnail;
            s.artPath.clear();
            s.appleURL.clear();
            c_.display().showInPlaceOfReading(s);
        }
    }

    const State::TrackArtist named = State::trackAndArtist(title, state.channel);
    const QString trackKey = YouTubeURLPolicy::youtubeTrackKey(videoID, named.track, named.artist, state.duration, url);
    const PlayerState shown = c_.display().upcoming();
    const double position =
        State::resolvedPosition(positionInputs(state, url, videoID, trackKey, named.track, named.artist), shown);
    const QString identity = YouTubeArtworkPolicy::identity(trackKey, named.track, named.artist, videoID);
    const bool lookupAllowed = YouTubeArtworkPolicy::shouldRunLookup(named.track);

    // The artwork: the thumbnail, the catalogue's, or what already shows for
    // this track.
    const auto extractedVideo = [](const QString& text) {
        return Normalizer::extractVideoID(text.trimmed()).value_or(QString()).trimmed();
    };
    const bool currentMatches = (!shown.refreshURL.trimmed().isEmpty() && shown.refreshURL.trimmed() == trackKey)
        || (!extractedVideo(shown.url).isEmpty() && extractedVideo(shown.url) == videoID);
    const bool cacheMatches = cache_
        && ((!cache_->refreshURL.trimmed().isEmpty() && cache_->refreshURL.trimmed() == trackKey)
            || (!extractedVideo(cache_->url).isEmpty() && extractedVideo(cache_->url) == videoID)
            || (!cache_->url.trimmed().isEmpty() && cache_->url.trimmed() == url));
    QString artPath;
    QString artURL = thumbnail;
    QString appleURL;
    const auto keepMatching = [&] {
        if (currentMatches && (!blankText(shown.artURL) || !blankText(shown.artPath))) {
            artPath = shown.artPath.trimmed();
            artURL = shown.artURL.trimmed();
            appleURL = c_.display().upcoming().appleURL;
        } else if (cacheMatches && (!blankText(cache_->artURL) || !blankText(cache_->artPath))) {
            artPath = cache_->artPath.trimmed();
            artURL = cache_->artURL.trimmed();
            appleURL = cache_->appleURL.trimmed();
        }
    };
    const bool apple = settings_.artworkSource() == ArtworkSource::apple;
    if (apple) {
        if (lookupAllowed) {
            if (const std::optional<ArtworkResult> cached =
                    artwork_.acceptedFromCache(named.track, named.artist, trackKey, identity)) {
                artPath.clear();
                artURL = cached->artworkURL;
                appleURL = cached->appleURL;
            } else {
                keepMatching();
            }
            artwork_.updateIfNeeded(named.track, named.artist, url, videoID, trackKey, identity);
        } else {
            keepMatching();
        }
    }
    bool hasArtwork = !artURL.isEmpty() || !artPath.isEmpty();
    if (apple) {
        // A lookup that found no confident match settles on the thumbnail:
        // the track is not loading for ever.
        hasArtwork = hasArtwork && artwork_.settled(trackKey, identity);
    }

    PlayerState next = shown;
    next.track = named.track;
    next.artist = named.artist;
    next.album.clear();
    next.state = word(playing);
    next.artPath = artPath;
    next.artURL = artURL;
    next.appleURL = appleURL;
    next.url = url;
    next.position = position;
    next.duration = state.duration;
    next.updated = now;
    next.refreshURL = trackKey;
    next.pending = false;
    next.metaLoading = !hasArtwork;
    next.userVisible = false;
    next.userHidden = false;
    next.ytWindowIndex.reset();
    next.ytTabIndex.reset();
    next.ytTabURL = url;
    next = display_.decorated(next, state);
    next = next.withFiniteTimes();

    const QString signature = State::signature(next);
    const PlayerState& current = c_.display().upcoming();
    if (!current.pending && (!current.metaLoading || next.metaLoading) && lastSignature_ == signature) {
        if (const std::optional<PlayerState> moved = State::positionOnlyRefresh(current, next, now)) {
            c_.display().publish(*moved);
        }
        return;
    }
    lastSignature_ = signature;
    lastYouTubeURL_ = url;
    c_.host().logPoll(QStringLiteral("youtube[%1]: %2 %3 \u2014 %4").arg(source, next.state, next.track, next.artist));
    c_.display().publish(next);
    lastNonAdState_ = next;
    saveCache(next);
}

void YouTubeTabStateResolver::resolveNoVideo(const QString& source)
{
    const PlayerState& shown = c_.display().upcoming();
    // A page between two videos keeps showing the last one for 45 s.
    if (lastVideoID_ && !lastVideoID_->isEmpty() && YouTubeURLPolicy::isYouTubeURL(shown.url)
        && c_.clock().nowMs() - shown.updated < 45'000) {
        return;
    }
    display_.setAdPlaying(false);
    if (c_.status() != YouTubeModeStatus::noVideo) {
        c_.setStatus(YouTubeModeStatus::noVideo);
        c_.host().logPoll(QStringLiteral("youtube[%1]: no video on this page; nothing playing").arg(source));
    }
    if (shown.state == QLatin1String("playing")) {
        PlayerState paused = shown;
        paused.state = QStringLiteral("paused");
        c_.display().showInPlaceOfReading(paused);
    }
}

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
    if (const std::optional<YouTubeTabState> last = bridge->lastState()) {
        const State::PollUse use =
            State::pollUse(now - last->updatedAtMs, last->playing, YouTubeURLPolicy::isYouTubeURL(last->url));
        if (use != State::PollUse::none) {
            resolveState(*last, State::pollSourceWord(use));
            if (use != State::PollUse::bridge && (bridge = c_.link())) {
                bridge->requestState();
            }
            co_return;
        }
        bridge->requestState();
    }
    const PlayerState& shown = c_.display().upcoming();
    const auto status = bridge->status();
    if (shown.state == QLatin1String("playing") && YouTubeURLPolicy::isYouTubeURL(shown.url)
        && now - smoothing_.playingTrueAtMs < 6000) {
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
    if (alive.stop_requested() || !(bridge = c_.link()) || !c_.host().isSelected()) {
        co_return;
    }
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
    if (display_.inTransition()) {
        display_.finishTrackTransition(false, QStringLiteral("no-tab"));
    }
    c_.display().publish(fallbackState());
    if (reached.connected) {
        bridge->requestState();
    } else {
        bridge->reconnectExtensionIfNeeded();
    }
    c_.host().logPoll(QStringLiteral("youtube: no state (status=%1, hasTab=false)").arg(toString(c_.status())));
}

QCoro::Task<void> YouTubeTabStateResolver::heartbeatLoop(std::stop_token alive, std::shared_ptr<std::stop_source> stop,
                                                        Clock::Duration firstBeat)
{
    // Stops with the coordinator, and when YouTube is left.
    std::stop_callback relay(alive, [stop] { stop->request_stop(); });
    const std::stop_token stopped = stop->get_token();
    for (Clock::Duration wait = firstBeat;; wait = kHeartbeatBeat) {
        co_await c_.clock().sleep(wait, stopped);
        if (stopped.stop_requested()) {
            co_return;
        }
        if (heartbeatTick() && heartbeatStop_ == stop) {
            heartbeatStop_.reset();
            heartbeatResting_ = true;
            co_return;
        }
    }
}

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
    c_.display().showInPlaceOfReading(paused);
    display_.clearTransientLoading(false);
    c_.setStatus(YouTubeModeStatus::tabSuspended);
    if (beat == State::Heartbeat::pauseAndRequest) {
        c_.log(QStringLiteral("youtube tab silent while connected; UI resynced to paused (state age %1ms)").arg(age));
        bridge->requestState();
    } else {
        c_.log(QStringLiteral("youtube bridge lost; UI resynced to paused (state age %1ms)").arg(age));
    }
    return false;
}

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
    if (!reachable && c_.display().upcoming().state != QLatin1String("playing")) {
        return;
    }
    heartbeatResting_ = false;
    // The beats fall where they would have without the rest; one due now
    // beats now.
    const qint64 beat = kHeartbeatBeat.count();
    runHeartbeat(Clock::Duration((beat - (c_.clock().nowMs() - heartbeatOriginMs_) % beat) % beat));
}

void YouTubeTabStateResolver::stopHeartbeat()
{
    heartbeatResting_ = false;
    if (const std::shared_ptr<std::stop_source> stop = std::exchange(heartbeatStop_, nullptr)) {
        stop->request_stop();
    }
}

// ---------------------------------------------------------------- the ad

void YouTubeTabStateResolver::showAdCover(const YouTubeTabState& state, bool playing, const QString& source)
{
    display_.applyAdSuppressedState(state, playing, source,
                                    {lastNonAdState_, std::optional(c_.display().upcoming()), cache_});
}

// ---------------------------------------------------------------- the state file, entry, reset, closed tab

void YouTubeTabStateResolver::cacheLoaded(const PlayerState& state)
{
    cache_ = state;
    // The last video before the quit is where a step back starts.
    if (!state.url.trimmed().isEmpty()) {
        lastYouTubeURL_ = state.url;
        YouTubeActionPolicy::record(history_, state.url);
    }
}

void YouTubeTabStateResolver::rememberChosenURL(const QString& url)
{
    lastYouTubeURL_ = url;
    YouTubeActionPolicy::record(history_, url);
    const QString clean = YouTubeURLPolicy::stripAutoplayParam(url.trimmed());
    if (!YouTubeURLPolicy::isYouTubeURL(clean) || YouTubeURLPolicy::isBareYouTubeHome(clean)) {
        return;
    }
    PlayerState state = cache_.value_or(PlayerState{});
    if (!cache_) {
        state.state = QStringLiteral("idle");
    }
    state.url = clean;
    state.ytTabURL = clean;
    state.updated = c_.clock().nowMs();
    saveCache(state);
}

void YouTubeTabStateResolver::entered()
{
    if (cache_ && YouTubeURLPolicy::isYouTubeURL(cache_->url)) {
        lastYouTubeURL_ = cache_->url;
        lastNonAdState_ = cache_;
        YouTubeActionPolicy::record(history_, cache_->url);
    } else {
        lastNonAdState_.reset();
    }
    ignoreHeartbeatUntilMs_ = 0;
}

void YouTubeTabStateResolver::artworkSourceChanged()
{
    lastSignature_.reset();
    artwork_.sourceChanged(settings_.artworkSource() == ArtworkSource::apple);
}

void YouTubeTabStateResolver::reset()
{
    artwork_.forget();
    lastSignature_.reset();
    lastYouTubeURL_.clear();
    lastVideoID_.reset();
    lastNonAdState_.reset();
    liveRefreshSignature_.reset();
    liveRefreshAtMs_ = 0;
    history_ = {};
    smoothing_ = {};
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
        c_.host().after(Clock::Duration(0), [this] {
            if (YouTubeBridgeLink* b = c_.link()) {
                b->requestState();
            }
        });
    }
}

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

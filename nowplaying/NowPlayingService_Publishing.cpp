#include "nowplaying/NowPlayingService.h"

#include "core/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "scrobbling/ScrobbleSessions.h"

#include <QUrl>

#include <cmath>

namespace larkspin {

namespace {

constexpr Clock::Duration kTickerInterval{250};
constexpr double kScrobbleProgressInterval = 0.9;

bool trimmedDiffer(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    return !x.isEmpty() && !y.isEmpty() && x != y;
}

bool isArtworkMarker(const QString& artPath)
{
    return artPath.trimmed() == QLatin1String(NowPlayingService::artworkClearMarker);
}

} // namespace

// ---- instant artwork clear ----

PlayerState NowPlayingService::withInstantArtworkClear(const PlayerState& state) const
{
    const bool trackChanged =
        trimmedDiffer(state.refreshURL, displayState_.refreshURL) || trimmedDiffer(state.track, displayState_.track);
    const QString artPath = state.artPath.trimmed();
    if (trackChanged && state.artURL.trimmed().isEmpty() && (artPath.isEmpty() || isArtworkMarker(artPath))) {
        PlayerState cleared = state;
        cleared.artPath = QLatin1String(artworkClearMarker);
        return cleared;
    }
    return state;
}

// ---- position ticker ----

void NowPlayingService::handlePositionTicker(const PlayerState& state)
{
    const bool shouldRun = state.state == QLatin1String("playing") && !state.pending
        && (state.duration > 0.25 || state.position > 0.01);
    if (!shouldRun) {
        stopPositionTicker();
        return;
    }
    if (positionTickerTask_.isRunning()) {
        return;
    }
    positionTickerLastSampleAt_ = nowSeconds();
    positionTickerTask_.replace([this](std::stop_token token) { return positionTicker(token); });
}

void NowPlayingService::stopPositionTicker()
{
    positionTickerTask_.cancel();
    positionTickerLastSampleAt_ = 0;
}

QCoro::Task<void> NowPlayingService::positionTicker(std::stop_token token)
{
    while (!token.stop_requested()) {
        co_await clock_.sleep(kTickerInterval, token);
        if (token.stop_requested()) {
            co_return;
        }
        advanceDisplayPositionFromTicker();
    }
}

void NowPlayingService::advanceDisplayPositionFromTicker()
{
    const PlayerState& current = displayState_;
    if (current.state != QLatin1String("playing") || current.pending) {
        return;
    }
    const double now = nowSeconds();
    if (positionTickerLastSampleAt_ == 0) {
        positionTickerLastSampleAt_ = now;
        return;
    }
    const double delta = now - positionTickerLastSampleAt_;
    positionTickerLastSampleAt_ = now;
    // A stall, a sleeping machine or a burst of wake-ups never jumps the position.
    if (!(delta > 0.02 && delta < 1.25)) {
        return;
    }
    const double position = current.position < 0 ? 0 : current.position;
    const double duration = current.duration;

    if (repeatMode_ != RepeatModeState::off && duration > 0 && (position >= duration - 0.03 || duration < 0.03)
        && now - lastRepeatLoopRecoveryAt_ > 0.85) {
        lastRepeatLoopRecoveryAt_ = now;
        if (SourceDriver* driver = selectedDriver()) {
            driver->refreshAfterRepeatLoop();
        }
    }

    double next = position + delta;
    if (duration > 0) {
        next = std::min(next, duration);
        if (std::abs(next - position) <= 0.002) {
            return;
        }
    }
    // Only the position moves: the whole state is not published again.
    displayState_.position = next;
    displayState_.updated = static_cast<qint64>(std::llround(now * 1000.0));
    emit positionChanged(next);
    updateNowPlayingInfo(displayState_);
    // The play log counts listening from the position, so it follows the
    // ticks as it follows published states (throttled alike).
    if (activeScrobbleIdentity_) {
        pushScrobbleProgress(displayState_);
    }
}

// ---- play-log hand-off ----

std::optional<ScrobbleTrackDescriptor> NowPlayingService::scrobbleDescriptor(const PlayerState& state) const
{
    const QString title = TitleCleaner::clean(state.track).trimmed();
    if (title.isEmpty() || title.toLower() == QLatin1String("loading...")) {
        return std::nullopt;
    }
    const SourceDriver* driver = selectedDriver();
    if (!driver) {
        return std::nullopt;
    }
    const std::optional<QString> key = driver->playLogKey(state);
    if (!key || key->isEmpty()) {
        return std::nullopt;
    }
    return ScrobbleTrackDescriptor{driver->playLogSource(), *key, title, state.artist.trimmed(),
                                   state.album.trimmed()};
}

void NowPlayingService::handleScrobblePipeline(const PlayerState& state)
{
    if (scrobbleSessions_ == nullptr) {
        return;
    }
    const bool idle = state.state == QLatin1String("idle");
    const std::optional<ScrobbleTrackDescriptor> descriptor = scrobbleDescriptor(state);
    if (!descriptor) {
        if (activeScrobbleIdentity_) {
            endOwnScrobbleSession(idle ? QStringLiteral("idle") : QStringLiteral("missing-track"));
        }
        lastScrobbleTransportState_ = state.state;
        return;
    }
    const QString identity = rawValue(descriptor->source) + QLatin1Char('|') + descriptor->trackKey;
    const bool sameTrack = activeScrobbleIdentity_ == identity && activeScrobbleSource_ == descriptor->source;
    // A stopped player that still shows a track is not listening to it: its
    // open session ends, and no session begins for it.
    if (idle) {
        if (sameTrack) {
            pushScrobbleProgress(state);
        }
        if (activeScrobbleIdentity_) {
            endOwnScrobbleSession(QStringLiteral("idle"));
        }
        lastScrobbleTransportState_ = state.state;
        return;
    }
    if (!sameTrack) {
        if (activeScrobbleIdentity_) {
            scrobbleSessions_->endSession(clock_.nowMs(),
                                          activeScrobbleSource_ != descriptor->source ? QStringLiteral("source-switch")
                                                                                       : QStringLiteral("track-change"),
                                          activeScrobbleTrackKey_);
        }
        activeScrobbleIdentity_ = identity;
        activeScrobbleSource_ = descriptor->source;
        activeScrobbleTrackKey_ = descriptor->trackKey;
        lastScrobbleProgressPushAt_ = 0;
        // Announced before the begin, so the other-players scrobbler's
        // discard of its own session reaches the play log first.
        setOwnScrobbleSessionActive(true);
        scrobbleSessions_->beginSession(*descriptor, clock_.nowMs(), false, false);
    }
    pushScrobbleProgress(state);
}

void NowPlayingService::pushScrobbleProgress(const PlayerState& state)
{
    const double now = nowSeconds();
    if (state.state == lastScrobbleTransportState_ && now - lastScrobbleProgressPushAt_ < kScrobbleProgressInterval) {
        return;
    }
    lastScrobbleTransportState_ = state.state;
    lastScrobbleProgressPushAt_ = now;
    const std::optional<double> duration = state.duration > 0 ? std::optional<double>(state.duration) : std::nullopt;
    scrobbleSessions_->updateProgress(state.position, duration, state.state == QLatin1String("playing"), false,
                                      activeScrobbleTrackKey_);
}

void NowPlayingService::endOwnScrobbleSession(const QString& reason)
{
    if (scrobbleSessions_ != nullptr) {
        scrobbleSessions_->endSession(clock_.nowMs(), reason, activeScrobbleTrackKey_);
    }
    activeScrobbleIdentity_.reset();
    activeScrobbleSource_.reset();
    activeScrobbleTrackKey_.clear();
    lastScrobbleProgressPushAt_ = 0;
    setOwnScrobbleSessionActive(false);
}

void NowPlayingService::setOwnScrobbleSessionActive(bool active)
{
    if (ownScrobbleSessionActive_ != active) {
        ownScrobbleSessionActive_ = active;
        emit ownScrobbleSessionActiveChanged(active);
    }
}

// ---- system now-playing information ----

void NowPlayingService::updateNowPlayingInfo(const PlayerState& state)
{
    if (!systemNowPlaying_) {
        return;
    }
    SystemNowPlaying::Info info;
    info.title = state.track;
    info.artist = state.artist;
    info.album = state.album;
    info.elapsed = std::isfinite(state.position) ? state.position : 0;
    info.duration = std::isfinite(state.duration) ? state.duration : 0;
    info.rate = state.state == QLatin1String("playing") ? 1.0 : 0.0;
    const QString key = YouTubeURLPolicy::artworkKey(state);
    if (publishedArtwork_ && publishedArtworkKey_ == key) {
        info.artwork = publishedArtwork_;
        info.artworkReference = publishedArtworkReference_;
    }
    systemNowPlaying_->setNowPlayingInfo(info);
    if (publishedArtworkKey_ != key) {
        loadArtworkForNowPlaying(state, key);
    }
}

void NowPlayingService::loadArtworkForNowPlaying(const PlayerState& state, const QString& key)
{
    // The clear marker names no image.
    const QString artPath = isArtworkMarker(state.artPath) ? QString() : state.artPath;
    QString remote = state.artURL;
    if (remote.isEmpty() && artPath.isEmpty()) {
        remote = YouTubeURLPolicy::youtubeThumbnailURL(state.url).value_or(
            YouTubeURLPolicy::youtubeThumbnailURL(state.ytTabURL.value_or(QString())).value_or(QString()));
    }
    if (artPath.isEmpty() && remote.isEmpty()) {
        publishedArtwork_.reset();
        publishedArtworkKey_ = key;
        publishedArtworkReference_.clear();
        artworkLoadKey_.reset();
        return;
    }
    if (artworkLoadKey_ == key) {
        return;
    }
    artworkLoadKey_ = key;
    QPointer<NowPlayingService> self(this);
    const QString reference = artPath.isEmpty() ? remote : artPath;
    auto done = [self, key, reference](std::optional<QImage> image) {
        if (!self) {
            return;
        }
        if (YouTubeURLPolicy::artworkKey(self->displayState_) != key) {
            if (self->artworkLoadKey_ == key) {
                self->artworkLoadKey_.reset();
            }
            return;
        }
        self->publishedArtworkKey_ = key;
        self->artworkLoadKey_.reset();
        if (image && !image->isNull()) {
            self->publishedArtwork_ = std::move(image);
            self->publishedArtworkReference_ = reference;
            self->updateNowPlayingInfo(self->displayState_);
        } else {
            self->publishedArtwork_.reset();
            self->publishedArtworkReference_.clear();
        }
    };
    if (imageLoader_) {
        imageLoader_(artPath, remote, std::move(done));
        return;
    }
    // Without an injected loader only local images can be read.
    hopAfter(Clock::Duration(0), [artPath, remote, done = std::move(done)] {
        QString path = artPath;
        if (path.isEmpty()) {
            const QUrl url(remote);
            path = url.isLocalFile() ? url.toLocalFile() : QString();
        }
        QImage image;
        if (!path.isEmpty()) {
            image.load(path);
        }
        done(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    });
}

} // namespace larkspin

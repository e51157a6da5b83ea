#include "nowplaying/NowPlayingService.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/async/NextTurn.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include "logging/LogService.h"
#include "core/AppNotifications.h"
#include "core/CachePaths.h"
#include "settings/SettingsStore.h"
#include "scrobbling/ScrobbleSessions.h"
#include "sources/spotify/SpotifyAppControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace larkspin {

NowPlayingService::NowPlayingService(Collaborators c, QObject* parent)
    : QObject(parent)
    , settings_(c.settings)
    , subsonic_(c.subsonic)
    , localFiles_(c.localFiles)
    , spotifyApp_(c.spotify)
    , clock_(c.clock)
    , notifications_(c.notifications)
    , flags_(c.flags)
    , supportDir_(std::move(c.supportDir))
    , scrobbleSessions_(c.scrobbleSessions)
    , systemNowPlaying_(c.systemNowPlaying)
    , imageLoader_(std::move(c.imageLoader))
    , log_(std::move(c.log))
    , powerStatus_(c.powerStatus)
    , currentYouTubeBrowser_(std::move(c.currentYouTubeBrowser))
    , openInBrowser_(std::move(c.openInBrowser))
    , ioQueue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.state")))
    , displayState_(PlayerState::placeholder())
{
    playbackSource_ = settings_.playbackSource();
    installWiring();
    startMonitoring();
}

NowPlayingService::~NowPlayingService()
{
    pollTask_.cancel();
    positionTickerTask_.cancel();
    musicNoArtworkTimeoutTask_.cancel();
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    updateWorkItem_.cancel();
    hops_.clear();
    detached_.clear();
    transientStatusTask_.cancel();
    // Writes already handed to the state queue finish before it goes.
    ioQueue_.reset();
}

void NowPlayingService::installWiring()
{
    // The YouTube bridge's browser hooks, the tab-state stream, the 5 s
    // heartbeat and the reset and closed-tab notifications wait for the
    // YouTube bridge.
    loadStateCaches();

    connections_.push_back(connect(
        &settings_, &SettingsStore::playbackSourceChanged, this,
        [this](PlaybackSource source) { onPlaybackSourceDelivered(source); }, Qt::QueuedConnection));
    connections_.push_back(connect(
        &settings_, &SettingsStore::artworkSourceChanged, this, [this] { onArtworkSourceDelivered(); },
        Qt::QueuedConnection));

    spotifyApp_.setBackgroundLaunchEnabled(settings_.spotifyBackgroundLaunchEnabled());
    connections_.push_back(connect(
        &settings_, &SettingsStore::spotifyBackgroundLaunchEnabledChanged, this,
        [this](bool enabled) { spotifyApp_.setBackgroundLaunchEnabled(enabled); }, Qt::QueuedConnection));
    connections_.push_back(connect(
        &spotifyApp_, &SpotifyAppControl::stateChanged, this, [this] { onSpotifyStateChanged(); },
        Qt::QueuedConnection));
    connections_.push_back(connect(
        &notifications_, &AppNotifications::localFilesStateChanged, this,
        [this](QObject*, const QVariantMap& userInfo) { onLocalFilesStateChanged(userInfo); }, Qt::QueuedConnection));
    connections_.push_back(connect(
        &notifications_, &AppNotifications::subsonicStateChanged, this,
        [this](QObject*, const QVariantMap& userInfo) { onSubsonicStateChanged(userInfo); }, Qt::QueuedConnection));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connections_.push_back(connect(app, &QCoreApplication::aboutToQuit, this, [this] { prepareForTermination(); }));
    }
    if (systemNowPlaying_) {
        // The desktop's media keys and controls end in send() like every
        // other control, and its seeks in seek(), which knows the sources
        // that can seek.
        connections_.push_back(connect(systemNowPlaying_, &SystemNowPlaying::commandReceived, this,
                                       [this](SystemNowPlaying::Command command) {
                                           if (auto action = actionForSystemCommand(command, displayState_)) {
                                               send(*action);
                                           }
                                       }));
        connections_.push_back(connect(systemNowPlaying_, &SystemNowPlaying::seekRequested, this,
                                       [this](double seconds) { seek(seconds); }));
    }
    // The Music app's player-info observers wait for the Music controller.
    installStatusWiring();

    // Subscribers of a published value get the current one first, one turn
    // after subscribing: the artwork-source reset with its poll, and the
    // Spotify hint rule with its poll.
    hop([this] {
        onArtworkSourceDelivered();
        onSpotifyStateChanged();
    });
}

std::optional<PlayerAction> NowPlayingService::actionForSystemCommand(SystemNowPlaying::Command command,
                                                                     const PlayerState& display)
{
    const bool playing = display.state == QLatin1String("playing");
    switch (command) {
    case SystemNowPlaying::Command::play:
        return playing ? std::nullopt : std::optional(PlayerAction::resume);
    case SystemNowPlaying::Command::pause:
        return playing ? std::optional(PlayerAction::toggle) : std::nullopt;
    case SystemNowPlaying::Command::togglePlayPause:
        // The rule of every play/pause control: toggle what plays, resume otherwise.
        return playing ? PlayerAction::toggle : PlayerAction::resume;
    case SystemNowPlaying::Command::next:
        return PlayerAction::next;
    case SystemNowPlaying::Command::previous:
        return PlayerAction::prev;
    }
    return std::nullopt;
}

std::optional<LyricsTrackContext> NowPlayingService::currentLyricsTrackContext() const
{
    std::optional<QString> activeTrackId;
    if (playbackSource_ == PlaybackSource::subsonic) {
        activeTrackId = subsonic_.activeTrackId();
    } else if (playbackSource_ == PlaybackSource::localFiles) {
        activeTrackId = localFiles_.activeTrackId();
    }
    // The YouTube tab state joins in once the coordinator follows the bridge.
    return LyricsContextPolicy::lyricsTrackContext(playbackSource_, displayState_, activeTrackId, std::nullopt,
                                                   clock_.nowMs(), YouTubeURLPolicy::kMusicHost);
}

// ---- helpers ----

void NowPlayingService::log(const QString& message, const QString& category) const
{
    if (log_) {
        log_(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

double NowPlayingService::nowSeconds() const
{
    return static_cast<double>(clock_.nowMs()) / 1000.0;
}

qint64 NowPlayingService::nowMs() const
{
    return clock_.nowMs();
}

void NowPlayingService::hop(std::function<void()> fn)
{
    hopAfter(Clock::Duration(0), std::move(fn));
}

void NowPlayingService::hopAfter(Clock::Duration delay, std::function<void()> fn)
{
    std::erase_if(hops_, [](const Clock::TimerHandle& handle) { return !handle.isActive(); });
    QPointer<NowPlayingService> self(this);
    hops_.push_back(clock_.after(delay, [self, fn = std::move(fn)] {
        if (self) {
            fn();
        }
    }));
}

void NowPlayingService::detach(std::function<QCoro::Task<void>(std::stop_token)> start)
{
    detached_.remove_if([](const std::unique_ptr<TaskSlot>& slot) { return !slot->isRunning(); });
    auto slot = std::make_unique<TaskSlot>();
    slot->replace(std::move(start));
    detached_.push_back(std::move(slot));
}

void NowPlayingService::setDisplayState(const PlayerState& state)
{
    displayState_ = state;
    emit displayStateChanged(displayState_);
    onDisplayStatePublished(displayState_);
}

void NowPlayingService::onDisplayStatePublished(const PlayerState& state)
{
    handlePositionTicker(state);
    handleScrobblePipeline(state);
}

void NowPlayingService::setRepeatMode(RepeatModeState mode)
{
    const bool changed = repeatMode_ != mode;
    repeatMode_ = mode;
    if (playbackSource_ == PlaybackSource::youtube) {
        lastYouTubeRepeatMode_ = mode;
    }
    if (changed) {
        emit repeatModeChanged(mode);
    }
}

std::optional<QString> NowPlayingService::pendingYouTubeVideoID() const
{
    if (playbackSource_ != PlaybackSource::youtube
        || !(isYouTubeTrackTransitionLoading_ || youtubeTrackTransitionSoftTimedOut_)
        || !youtubeTrackTransitionTargetVideoID_) {
        return std::nullopt;
    }
    const QString trimmed = youtubeTrackTransitionTargetVideoID_->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

void NowPlayingService::showTransientStatus(const StatusDisplay& status)
{
    transientStatus_ = status;
    emit transientStatusChanged();
    transientStatusTask_.replace([this](std::stop_token token) { return clearTransientStatusAfterDelay(token); });
}

QCoro::Task<void> NowPlayingService::clearTransientStatusAfterDelay(std::stop_token token)
{
    const bool completed = co_await clock_.sleep(std::chrono::milliseconds(transientStatusMs), token);
    if (!completed || token.stop_requested()) {
        co_return;
    }
    transientStatus_.reset();
    emit transientStatusChanged();
}

// ---- termination ----

void NowPlayingService::prepareForTermination()
{
    stopPositionTicker();
    // The session must be closed before the process ends, so this waits,
    // bounded, instead of racing the exit.
    endActiveScrobbleSession(QStringLiteral("app-terminate"), terminationSessionTimeoutMs);
}

void NowPlayingService::endActiveScrobbleSession(const QString& reason, int timeoutMs)
{
    if (scrobbleSessions_ == nullptr || !scrobbleSessions_->hasActiveSession()) {
        return;
    }
    scrobbleSessions_->endActiveSession(nowMs(), reason, timeoutMs);
}

// ---- state files ----

std::optional<PlayerState> NowPlayingService::readStateFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    *bytes = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    Result<PlayerState> decoded = PlayerState::fromJson(document.object());
    if (!decoded) {
        return std::nullopt;
    }
    PlayerState state = decoded->withFiniteTimes();
    if (CachePaths::isDeadLocalArtworkReference(state.artURL)) {
        state.artURL.clear();
    }
    if (CachePaths::isDeadLocalArtworkReference(state.artPath)) {
        state.artPath.clear();
    }
    return state;
}

void NowPlayingService::loadStateCaches()
{
    QPointer<NowPlayingService> self(this);
    const QString dir = supportDir_;
    ioQueue_->async([self, dir] {
        std::map<QString, QByteArray> bytes;
        std::optional<MusicCache> music = MusicCache::load(dir);
        QByteArray youtubeBytes;
        std::optional<PlayerState> youtube =
            readStateFile(QDir(dir).filePath(QLatin1String(youtubeCacheFileName)), &youtubeBytes);
        QByteArray subsonicBytes;
        std::optional<PlayerState> subsonic =
            readStateFile(QDir(dir).filePath(QLatin1String(subsonicCacheFileName)), &subsonicBytes);
        if (youtube) {
            bytes[QLatin1String(youtubeCacheFileName)] = youtubeBytes;
        }
        if (subsonic) {
            bytes[QLatin1String(subsonicCacheFileName)] = subsonicBytes;
        }
        onNextTurn(QCoreApplication::instance(),
                   [self, music = std::move(music), youtube = std::move(youtube), subsonic = std::move(subsonic),
                    bytes = std::move(bytes)]() mutable {
                       if (self) {
                           self->applyLoadedCaches(std::move(music), std::move(youtube), std::move(subsonic),
                                                   std::move(bytes));
                       }
                   });
    });
}

void NowPlayingService::applyLoadedCaches(std::optional<MusicCache> music, std::optional<PlayerState> youtube,
                                          std::optional<PlayerState> subsonic, std::map<QString, QByteArray> bytes)
{
    // A cache saved since launch is newer than the file read at launch.
    auto savedSinceLaunch = [this](const char* name) {
        return lastWrittenStateFiles_.count(QLatin1String(name)) != 0;
    };
    if (!savedSinceLaunch(MusicCache::fileName)) {
        musicCache_ = std::move(music);
    }
    if (!savedSinceLaunch(youtubeCacheFileName)) {
        youtubeCache_ = std::move(youtube);
        if (youtubeCache_) {
            lastYouTubeURL_ = youtubeCache_->url;
            // Recording the address in the YouTube back-history waits for it.
        }
    }
    if (!savedSinceLaunch(subsonicCacheFileName)) {
        subsonicCache_ = std::move(subsonic);
    }
    for (auto& [name, content] : bytes) {
        lastWrittenStateFiles_.try_emplace(name, std::move(content));
    }
}

void NowPlayingService::writeStateFile(const QString& fileName, const QByteArray& bytes)
{
    auto found = lastWrittenStateFiles_.find(fileName);
    if (found != lastWrittenStateFiles_.end() && found->second == bytes) {
        return;
    }
    lastWrittenStateFiles_[fileName] = bytes;
    QPointer<NowPlayingService> self(this);
    const QString dir = supportDir_;
    ioQueue_->async([self, dir, fileName, bytes] {
        bool written = QDir().mkpath(dir);
        if (written) {
            QSaveFile file(QDir(dir).filePath(fileName));
            written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        }
        if (written) {
            return;
        }
        // Forget the failed content so that the next save tries again.
        onNextTurn(QCoreApplication::instance(), [self, fileName, bytes] {
            if (!self) {
                return;
            }
            auto entry = self->lastWrittenStateFiles_.find(fileName);
            if (entry != self->lastWrittenStateFiles_.end() && entry->second == bytes) {
                self->lastWrittenStateFiles_.erase(entry);
            }
        });
    });
}

namespace {

std::optional<QByteArray> encodeState(const PlayerState& state)
{
    Result<QJsonObject> object = state.withFiniteTimes().toJson();
    if (!object) {
        return std::nullopt;
    }
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

} // namespace

void NowPlayingService::saveYouTubeCache(const PlayerState& state)
{
    youtubeCache_ = state;
    if (std::optional<QByteArray> bytes = encodeState(state)) {
        writeStateFile(QLatin1String(youtubeCacheFileName), *bytes);
    }
}

void NowPlayingService::saveSubsonicCache(const PlayerState& state)
{
    subsonicCache_ = state;
    if (std::optional<QByteArray> bytes = encodeState(state)) {
        writeStateFile(QLatin1String(subsonicCacheFileName), *bytes);
    }
}

void NowPlayingService::saveLocalFilesCache(const PlayerState& state)
{
    localFilesCache_ = state;
    if (std::optional<QByteArray> bytes = encodeState(state)) {
        writeStateFile(QLatin1String(localFilesCacheFileName), *bytes);
    }
}

void NowPlayingService::saveMusicCache(const QString& title, const QString& artist, const QString& album,
                                       const QString& artURL, const std::optional<QString>& persistentID)
{
    MusicCache cache{title, artist, album, artURL, nowMs(), persistentID};
    // The save time alone is no change worth a write.
    const bool sameTrack = musicCache_ && musicCache_->title == title && musicCache_->artist == artist
        && musicCache_->album == album && musicCache_->artURL == artURL && musicCache_->persistentID == persistentID;
    if (sameTrack) {
        cache.updated = musicCache_->updated;
    }
    musicCache_ = cache;
    writeStateFile(QLatin1String(MusicCache::fileName), cache.encode());
}

void NowPlayingService::waitForStateFiles()
{
    ioQueue_->waitForIdle();
}

} // namespace larkspin

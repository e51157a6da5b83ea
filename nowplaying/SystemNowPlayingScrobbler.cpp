/*
 * Polls the system's now-playing entry and turns it into sessions of the play log. start() hooks
 * up two switches: the coordinator's own session, which makes the ticks stand aside, and the
 * other-apps preference, which starts or stops the poll loop. Each tick reads a snapshot, filters
 * it, opens a session when the track differs from the current one, and then reports progress to
 * it. currentKey_ marks that a session is open and currentTrackKey_ names it in later requests, so
 * the two are set together. Sessions close in one of two ways: ended with a reason, or discarded.
 */
#include "nowplaying/SystemNowPlayingScrobbler.h"

#include "core/Normalizer.h"
#include "nowplaying/NowPlayingService.h"
#include "scrobbling/ScrobblePreferences.h"
#include "scrobbling/ScrobbleSessions.h"

#include <QHash>

namespace larkspin {

namespace SystemScrobblePolicy {

QString playerIdentifier(const QString& desktopEntry)
{
    // The players of the music-player list that publish over MPRIS, by the
    // desktop entries they announce.
    static const QHash<QString, QString> table{
        {QStringLiteral("spotify"), QStringLiteral("com.spotify.client")},
        {QStringLiteral("com.spotify.client"), QStringLiteral("com.spotify.client")},
        {QStringLiteral("tidal-hifi"), QStringLiteral("com.tidal.desktop")},
        {QStringLiteral("deezer"), QStringLiteral("com.deezer.deezer-desktop")},
        {QStringLiteral("deezer-desktop"), QStringLiteral("com.deezer.deezer-desktop")},
        {QStringLiteral("cider"), QStringLiteral("sh.cider.electron")},
        {QStringLiteral("sh.cider.cider"), QStringLiteral("sh.cider.electron")},
        {QStringLiteral("amazon-music"), QStringLiteral("com.amazon.music")},
        {QStringLiteral("youtube-music"), QStringLiteral("com.github.th-ch.youtube-music")},
        {QStringLiteral("com.github.th_ch.youtube_music"), QStringLiteral("com.github.th-ch.youtube-music")},
        {QStringLiteral("plexamp"), QStringLiteral("tv.plex.plexamp")},
        {QStringLiteral("qobuz"), QStringLiteral("com.qobuz.desktop")},
        {QStringLiteral("audirvana"), QStringLiteral("com.audirvana.audirvana")},
        {QStringLiteral("vlc"), QStringLiteral("org.videolan.vlc")},
        {QStringLiteral("org.videolan.vlc"), QStringLiteral("org.videolan.vlc")},
        {QStringLiteral("roon"), QStringLiteral("com.roon.roon")},
        {QStringLiteral("soundcloud"), QStringLiteral("com.soundcloud.desktop")},
    };
    // The table's keys are lower case, so the entry must be trimmed and lowered before the lookup:
    // " VLC " finds "org.videolan.vlc". Several entries can share one identifier, so the list of
    // music apps needs just one name for each player.
    const QString entry = desktopEntry.trimmed().toLower();
    return table.value(entry, entry);
}

} // namespace SystemScrobblePolicy

namespace {
const QString kCategory = QStringLiteral("scrobble");
}

SystemNowPlayingScrobbler::SystemNowPlayingScrobbler(Collaborators c, QObject* parent)
    : QObject(parent)
    , clock_(c.clock)
    , sessions_(c.sessions)
    , preferences_(c.preferences)
    , adapterAvailable_(c.adapterAvailable)
    , snapshot_(std::move(c.snapshot))
    , log_(std::move(c.log))
{
}

SystemNowPlayingScrobbler::~SystemNowPlayingScrobbler() = default;

void SystemNowPlayingScrobbler::start(NowPlayingService& nowPlaying)
{
    connect(&nowPlaying, &NowPlayingService::ownScrobbleSessionActiveChanged, this,
            [this](bool active) { ownSessionChanged(active); });
    connect(&preferences_, &ScrobblePreferences::scrobbleOtherAppsChanged, this,
            [this](bool on) { otherAppsChanged(on); });
    // The signals report changes only, so the current values are passed through the same handlers.
    // The own-session flag goes first, so that polling begins with it already known.
    ownSessionChanged(nowPlaying.ownScrobbleSessionActive());
    otherAppsChanged(preferences_.scrobbleOtherApps());
}

void SystemNowPlayingScrobbler::ownSessionChanged(bool active)
{
    // A repeated value must not count as a new takeover. At start, an inactive coordinator matches
    // the initial false and nothing happens.
    if (active == ownSessionActive_) {
        return;
    }
    ownSessionActive_ = active;
    if (active) {
        // Invalidates a tick that is still waiting for its snapshot, even if the own session is
        // over again by the time the snapshot arrives.
        ++takeoverGeneration_;
        // Larkspin's own play counts; the other player's is dropped unrecorded.
        discardCurrent();
    }
}

void SystemNowPlayingScrobbler::otherAppsChanged(bool on)
{
    if (!on) {
        stopPolling();
        return;
    }
    // A loop that is already running is kept, so a repeated "on" doesn't restart it or log again.
    if (poll_.isRunning() || !adapterAvailable_) {
        return;
    }
    log(QStringLiteral("system scrobbler: on"));
    poll_.replace([this](std::stop_token token) { return pollLoop(token); });
}

void SystemNowPlayingScrobbler::stopPolling()
{
    // The loop is cancelled before the session ends. A tick resuming from its snapshot after the
    // stop request returns before it could open a session that nothing would close.
    poll_.cancel();
    endCurrent(QStringLiteral("system-scrobbler-off"));
    log(QStringLiteral("system scrobbler: off"));
}

QCoro::Task<void> SystemNowPlayingScrobbler::pollLoop(std::stop_token token)
{
    while (!token.stop_requested()) {
        co_await tick(token);
        if (token.stop_requested()) {
            co_return;
        }
        // The pause starts after the tick is done, so ticks never overlap and a slow snapshot
        // lengthens the cycle: a read of 1 s makes it about 4 s.
        co_await clock_.sleep(interval, token);
    }
}

QCoro::Task<void> SystemNowPlayingScrobbler::tick(std::stop_token token)
{
    if (ownSessionActive_) {
        co_return;
    }
    // The wait below lets other main-thread code run. If the own session starts and ends during
    // it, ownSessionActive_ reads false on both sides, and only the changed generation shows that
    // the snapshot is out of date.
    const int generation = takeoverGeneration_;
    const std::optional<MediaRemoteFallback::SystemNowPlaying> snapshot = co_await snapshot_(snapshotTimeoutSeconds);
    if (token.stop_requested() || ownSessionActive_ || generation != takeoverGeneration_) {
        co_return;
    }
    if (!snapshot) {
        endCurrent(QStringLiteral("system-idle"));
        co_return;
    }
    const QString title = snapshot->title.trimmed();
    const QString artist = snapshot->artist.trimmed();
    // Both texts are needed to name a track. The open session is left as it is, so a moment
    // without texts doesn't split one play in two.
    if (title.isEmpty() || artist.isEmpty()) {
        co_return;
    }
    const bool anyApp = preferences_.scrobbleAnyApp();
    // Without the any-app switch, a player outside the list has its session discarded rather than
    // ended. This also covers a session opened while the switch was still on.
    if (!anyApp
        && !ScrobblePreferences::musicApps().contains(SystemScrobblePolicy::playerIdentifier(snapshot->bundleID))) {
        discardCurrent();
        co_return;
    }
    // An unknown duration passes, and so does exactly 1800 s.
    if (!anyApp && snapshot->duration && *snapshot->duration > longestSong) {
        co_return;
    }
    // Case differences in artist or title don't start a new session. The player is part of the
    // identity, so the same song moving to another player does.
    const QString identity = snapshot->bundleID + QLatin1Char('|') + artist.toLower() + QLatin1Char('|') + title.toLower();
    const ScrobbleTrackDescriptor track{LocalPlaybackSource::system,
                                        QStringLiteral("sys:") + Normalizer::stableHash(identity), title, artist,
                                        snapshot->album};
    if (currentKey_ != identity) {
        endCurrent(QStringLiteral("system-track-change"));
        currentKey_ = identity;
        currentTrackKey_ = track.trackKey;
        sessions_.beginSession(track, clock_.nowMs(), false, false);
    }
    sessions_.updateProgress(snapshot->elapsed, snapshot->duration, snapshot->isPlaying, false, currentTrackKey_);
}

void SystemNowPlayingScrobbler::endCurrent(const QString& reason)
{
    if (!currentKey_) {
        return;
    }
    // Cleared before the call, so that anything reaching this class again from within endSession
    // finds no session to end twice.
    currentKey_.reset();
    sessions_.endSession(clock_.nowMs(), reason, currentTrackKey_);
}

void SystemNowPlayingScrobbler::discardCurrent()
{
    if (!currentKey_) {
        return;
    }
    currentKey_.reset();
    sessions_.discardSession(currentTrackKey_);
}

void SystemNowPlayingScrobbler::log(const QString& message)
{
    if (log_) {
        log_(message, kCategory);
    }
}

} // namespace larkspin

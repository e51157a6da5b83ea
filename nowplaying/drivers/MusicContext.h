#pragma once

#include "nowplaying/DriverDisplay.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/MusicCache.h"
#include "nowplaying/drivers/MusicSnapshotPolicy.h"
#include "nowplaying/drivers/MusicSyncPolicy.h"
#include "sources/music/InAppMusicEngine.h"
#include "sources/music/MusicAppControl.h"
#include "sources/music/MusicNowPlaying.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// What the Music driver's parts share: the app, the host, and the memory of
// readings, syncs and switches. One per driver, on the main thread; every
// part reads and writes the fields directly, as the driver's own.
struct MusicContext {
    MusicContext(MusicAppControl& app, InAppMusicEngine* engine) : app(app), engine(engine) {}

    MusicAppControl& app;
    InAppMusicEngine* engine;
    DriverHost* host = nullptr;
    // The driver's one writer of the display, and what it will show.
    DriverDisplay* display = nullptr;
    // Stops when the driver goes: every coroutine of the parts checks it
    // after each await before it touches them.
    std::stop_token life;
    // One poll of the source (the driver's), for the sync's and the bursts'
    // extra polls.
    std::function<QCoro::Task<void>()> poll;

    double now() const { return static_cast<double>(host->clock().nowMs()) / 1000.0; }
    qint64 nowMs() const { return host->clock().nowMs(); }
    // Milliseconds from `since` (seconds since 1970) to now, counted in the
    // clock's own unit: seconds in doubles would blur a boundary such as 1.5 s.
    qint64 msSince(double since) const { return nowMs() - std::llround(since * 1000.0); }
    bool selected() const { return host->isSelected(); }
    bool engineActive() const { return engine != nullptr && engine->isActive(); }
    void log(const QString& message) const { host->log(message, QStringLiteral("music")); }
    MusicSnapshotPolicy::SyncFacts syncFacts() const
    {
        return {selected(), syncing, syncExpectedState, syncStartedAt, acceptReadingsUntil};
    }

    // Whether `trackKey` is the Music track on display: the one just chosen
    // here, the last one read, or else the one a reading still waiting names
    // (before what is on screen, which that reading is about to replace).
    bool matchesCurrentMusicTrackKey(const QString& trackKey) const
    {
        const QString key = trackKey.trimmed();
        if (key.isEmpty()) {
            return false;
        }
        if ((expected && key == expected->key.trimmed()) || (lastTrackKey && key == lastTrackKey->trimmed())) {
            return true;
        }
        const QString upcoming = display->upcoming().refreshURL.trimmed();
        return key == (upcoming.isEmpty() ? host->displayState().refreshURL.trimmed() : upcoming);
    }
    // The reading still waiting when it names `trackKey`, else what is shown.
    PlayerState currentOrPendingState(const QString& trackKey) const
    {
        const PlayerState& upcoming = display->upcoming();
        return upcoming.refreshURL.trimmed() == trackKey.trimmed() ? upcoming : host->displayState();
    }
    // The Music cache, kept here and in its file; a track that only plays on
    // is the same record and is written once.
    void saveCache(const QString& title, const QString& artist, const QString& album, const QString& artURL,
                   const QString& persistentID)
    {
        MusicCache saved;
        saved.title = title;
        saved.artist = artist;
        saved.album = album;
        saved.artURL = artURL;
        saved.updated = nowMs();
        if (!persistentID.isEmpty()) {
            saved.persistentID = persistentID;
        }
        cache = saved;
        const QByteArray key = QStringList{title, artist, album, artURL, persistentID}.join(QChar(0x1f)).toUtf8();
        host->writeStateFile(QLatin1String(MusicCache::fileName), saved.encode(), key);
    }

    // ---- readings
    int pollGeneration = 0;
    int latestAppliedGeneration = 0;
    // The last fully published state's nine fields; none: the next reading
    // is published whatever it says.
    std::optional<QString> lastSignature;
    std::optional<MusicNowPlaying> lastSnapshot;
    double lastSnapshotTime = 0;
    std::optional<MusicSnapshotPolicy::RecentPlayerInfo> lastPlayerInfo;
    double lastAutoAdvanceProbeAt = 0;
    double lastTrackEndingRefreshAt = 0;
    MusicSyncPolicy::HydrationMemory hydration;
    std::optional<QString> lastTrackKey;
    std::optional<QString> lastPersistentID;
    // A new persistent ID that still came with the previous track's title.
    double persistentSwitchDeadline = 0;
    QString persistentSwitchDeadlinePID;
    std::optional<MusicCache> cache;
    std::optional<QString> lastArtworkKey;
    std::optional<QString> lastArtURL;
    MusicSyncPolicy::RepeatHold repeat;
    // When the Music app was last probed while the in-app player was the
    // source, in seconds since 1970.
    double lastMusicKitMusicAppProbeAt = 0;

    // ---- the sync after a command
    bool syncing = false;
    std::optional<QString> syncExpectedState;
    double syncStartedAt = 0;
    double acceptReadingsUntil = 0;
    bool toggleRetargeted = false;
    std::optional<MusicSyncPolicy::ExpectedSelection> expected;

    // ---- switches
    // Raised on every entry and leave: late work of an earlier stay acts no
    // more.
    int switchGeneration = 0;
};

} // namespace larkspin

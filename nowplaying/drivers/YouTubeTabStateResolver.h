#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "nowplaying/drivers/YouTubeCatalogueArtwork.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class SettingsStore;
class YouTubeConnection;
class YouTubeController;
class YouTubeRepeatControl;
class YouTubeTransitionDisplay;

// The tab's reports into the display, from the reports the bridge accepted
// in order: which of them are believed (the quiet window after a command,
// the smoothed play state, a command's prediction), the live update
// of every pushed report, the full resolution (titles, artwork, position,
// what to publish), the poll by the report's age, the heartbeat that notices
// a silent tab, and the fall-back display. It keeps what the reports have
// been so far: the last video, the addresses seen and the cached last state.
class YouTubeTabStateResolver {
public:
    static constexpr char cacheFileName[] = "state.json";

    YouTubeTabStateResolver(YouTubeConnection& connection, SettingsStore& settings, YouTubeTransitionDisplay& display,
                            YouTubeRepeatControl& repeat, YouTubeCatalogueArtwork::Hooks artwork);
    ~YouTubeTabStateResolver();

    // Follows the controller's pushed reports once the bridge runs.
    void followTabStates();
    void applyLiveUpdate(const YouTubeTabState& state);
    // Reads the tab by its last report's age, asks it when that is old, and
    // falls back when no tab answers.
    QCoro::Task<void> pollState(std::stop_token alive);
    // The display with the cached last state filled in, idle.
    PlayerState fallbackState() const;

    // Only while YouTube is the source: another source's idle panel wakes
    // for nothing of YouTube's. The heartbeat rests while no relay is
    // reachable and nothing plays, when none of its beats could act.
    void startHeartbeat();
    void stopHeartbeat();

    // A command was sent: the heartbeat reports just after it are quiet.
    void commandSent();
    // A play or pause was pressed while the display showed `playing`:
    // reports taken before the press may not take its prediction back.
    void notePrediction(bool playing);

    // ---- the state file and what the reports have been
    void cacheLoaded(const PlayerState& state);
    const std::optional<PlayerState>& cache() const { return cache_; }
    // An address the user chose: the last state's address until the tab
    // reports.
    void rememberChosenURL(const QString& url);
    const std::optional<QString>& lastVideoID() const { return lastVideoID_; }
    const QString& lastYouTubeURL() const { return lastYouTubeURL_; }
    const YouTubeActionPolicy::History& history() const { return history_; }
    YouTubeActionPolicy::History& history() { return history_; }

    // ---- the source's life
    // The user picks YouTube: the cached last state is where it starts.
    void entered();
    void tabClosed();
    // The integration's reset: nothing of what the reports said stays.
    void reset();
    void artworkSourceChanged();

private:
    void resolveState(const YouTubeTabState& state, const QString& source);
    // A heartbeat within the quiet window after a command: not shown.
    bool heldBack(const YouTubeTabState& state) const;
    bool smoothedPlaying(const YouTubeTabState& state, const QString& url);
    YouTubeStatePolicy::PositionInputs positionInputs(const YouTubeTabState& state, const QString& url,
                                                      const QString& videoID, const QString& trackKey,
                                                      const QString& title, const QString& artist) const;
    void recordObservedURL(const QString& url, const QString& source);
    void resolveNoVideo(const QString& source);
    void saveCache(const PlayerState& state);
    void showAdCover(const YouTubeTabState& state, bool playing, const QString& source);
    QCoro::Task<void> heartbeatLoop(std::stop_token alive, std::shared_ptr<std::stop_source> stop,
                                    Clock::Duration firstBeat);
    void runHeartbeat(Clock::Duration firstBeat);
    // True when the heartbeat may rest.
    bool heartbeatTick();
    // A resting heartbeat beats again, on its beat, once a relay is
    // reachable or the display plays.
    void wakeHeartbeatIfNeeded();

    YouTubeConnection& c_;
    SettingsStore& settings_;
    YouTubeTransitionDisplay& display_;
    YouTubeRepeatControl& repeat_;
    YouTubeCatalogueArtwork artwork_;

    // The two windows after a command, timed from its send and kept apart on
    // purpose: for the quiet window (kQuietWindowMs) the tab's heartbeat and
    // time-update reports are not shown, since they may predate the command;
    // for the quiet window and the position hold after it
    // (kPositionHoldMs), a report near zero of the same track keeps the
    // shown position, since the tab answering a command may briefly say 0.
    static constexpr qint64 kQuietWindowMs = 700;
    static constexpr qint64 kPositionHoldMs = 900;
    qint64 ignoreHeartbeatUntilMs_ = 0;
    YouTubeStatePolicy::Smoothing smoothing_;
    YouTubeStatePolicy::Optimistic optimistic_;
    YouTubeStatePolicy::Settle settle_;
    std::optional<QString> lastVideoID_;
    QString lastPauseDiagnostic_;
    std::optional<QString> lastSignature_;
    std::optional<PlayerState> lastNonAdState_;
    std::optional<QString> liveRefreshSignature_;
    qint64 liveRefreshAtMs_ = 0;
    QString lastLoggedMetadataKey_;
    std::optional<PlayerState> cache_;
    QString lastYouTubeURL_;
    YouTubeActionPolicy::History history_;

    QPointer<YouTubeController> followed_;
    QMetaObject::Connection following_;
    QMetaObject::Connection statusFollowing_;
    std::shared_ptr<std::stop_source> heartbeatStop_;
    bool heartbeatResting_ = false;
    qint64 heartbeatOriginMs_ = 0;
};

} // namespace larkspin

#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "nowplaying/YouTubeActionPolicy.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "nowplaying/YouTubeTabReportPolicy.h"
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
// in order: each report's outcome is YouTubeTabReportPolicy's (the live
// update, the full resolution), which this carries out with one write of the
// report's own and the resolution's one write after it; the poll by the
// report's age, the heartbeat that notices a silent tab, and the fall-back
// display. It keeps what the reports have been so far: the last video, the
// addresses seen and the cached last state.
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
    const std::optional<QString>& lastVideoID() const { return memory_.lastVideoID; }
    const QString& lastYouTubeURL() const { return memory_.lastYouTubeURL; }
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
    YouTubeTabReportPolicy::Facts facts() const;
    // The report's effects and its own write, then the full resolution when
    // the report asks for one.
    void carryOut(const YouTubeTabReportPolicy::Taken& taken, const YouTubeTabState& state);
    void carryOut(const YouTubeTabReportPolicy::Effect& effect, const YouTubeTabState& state);
    void write(const YouTubeTabReportPolicy::Write& write);
    // The artwork's facts and the transition's word on the report, then the
    // resolution's write.
    void finishResolution(const YouTubeTabReportPolicy::Resolution& resolution, const YouTubeTabState& state);
    void saveCache(const PlayerState& state);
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

    // The end of the quiet window after the last command
    // (YouTubeTabReportPolicy::kQuietWindowMs from its send).
    qint64 ignoreHeartbeatUntilMs_ = 0;
    YouTubeTabReportPolicy::Memory memory_;
    std::optional<PlayerState> lastNonAdState_;
    std::optional<PlayerState> cache_;
    YouTubeActionPolicy::History history_;

    QPointer<YouTubeController> followed_;
    QMetaObject::Connection following_;
    QMetaObject::Connection statusFollowing_;
    std::shared_ptr<std::stop_source> heartbeatStop_;
    bool heartbeatResting_ = false;
    qint64 heartbeatOriginMs_ = 0;
};

} // namespace larkspin

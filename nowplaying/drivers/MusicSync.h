#pragma once

#include "core/PlayerState.h"
#include "core/async/TaskSlot.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

struct MusicContext;

// Keeps the display honest while the Music app catches up with a command:
// the sync (pending mark, four extra polls, a 1.2 s limit and what follows a
// time-out), the bursts of immediate polls, the track the user chose here
// until the app reports it, and the follow-ups of a play/pause.
class MusicSync {
public:
    // A sync's limit.
    static constexpr double syncTimeout = 1.2;

    explicit MusicSync(MusicContext& context);

    // A sync expecting `expectedState` (none: a new track); restarts a
    // running one.
    void begin(std::optional<QString> expectedState, const QString& reason, bool expectsTrackChange);
    // Ends a running sync; does nothing without one.
    void end(const QString& reason);

    // Polls at once and up to seven times more; a burst that is not
    // aggressive stops once no selection is expected any more.
    void triggerImmediateRefresh(const QString& reason, bool aggressive);

    // A track the user chose here: shown at once and held until the app
    // reports it, diverges from it, or 8 s pass.
    void registerExpectedSelection(const QString& persistentID, const QString& title, const QString& artist,
                                   const std::optional<QString>& album, const std::optional<QString>& artworkURL,
                                   const QString& reason);
    void clearExpectedSelection();

    // A track still without artwork after `timeout` gets the placeholder.
    void scheduleNoArtworkTimeout(const QString& trackKey, double timeout);
    void cancelNoArtworkTimeout();

    // Shows `state` at once, and the next reading is published whatever it
    // says.
    void updateOptimistically(const PlayerState& state);
    // Awaits the app's play/pause and handles what it did.
    void followToggle();
    // The display marked as advancing to the next track, on the next turn.
    void markAutoAdvancePending(double position, double duration);
    // The display for an app that gives no reading.
    PlayerState fallbackState() const;

    // Everything the sync runs stops (the driver goes).
    void cancelAll();

private:
    QCoro::Task<void> timeoutTask(std::stop_token token);
    QCoro::Task<void> kickPolls(std::stop_token token);
    QCoro::Task<void> refreshBurst(std::stop_token token, QString reason, bool aggressive);
    QCoro::Task<void> noArtworkTimeout(std::stop_token token, QString trackKey, double timeout);
    QCoro::Task<void> toggleFollowUp(std::stop_token alive, int switchGeneration);
    QCoro::Task<void> playOnce(std::stop_token alive, int switchGeneration);
    // The late work still belongs to the stay on the Music source it began in.
    bool stillOurs(const std::stop_token& alive, int switchGeneration) const;
    QCoro::Task<void> releaseRetarget(std::stop_token token);

    MusicContext& c_;
    TaskSlot syncPollTask_;
    TaskSlot syncTimeoutTask_;
    TaskSlot selectionRefreshTask_;
    TaskSlot noArtworkTimeoutTask_;
    TaskSlot retargetRelease_;
};

} // namespace larkspin

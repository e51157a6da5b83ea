#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerAction.h"
#include "core/PlayerState.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin::YouTubeActionPolicy {

// ---- admission
inline constexpr qint64 kStaleAfterMs = 3000;
inline constexpr qint64 kNavigationMinLockMs = 580;
inline constexpr qint64 kNavigationMaxLockMs = 6000;
inline constexpr qint64 kThrottleMs = 240;
inline constexpr int kHistoryLimit = 160;

enum class Intake {
    start,    // the slot is free: run it now
    coalesce, // a play/pause press during a play/pause: it waits, replacing any waiting one
    drop,     // equals the running or the waiting action
    queue     // waits, replacing any waiting one
};
Intake intake(bool inFlight, std::optional<PlayerAction> current, std::optional<PlayerAction> queued,
              PlayerAction incoming);
// A running action admitted this long ago is let go when another arrives.
bool isStale(bool inFlight, qint64 startedAtMs, qint64 nowMs);
// How long the same action is refused after it passed.
qint64 actionLockWindowMs(PlayerAction action);
// Only the two actions that send no transport command are throttled.
bool isThrottled(PlayerAction action);
bool isNavigation(PlayerAction action);

// ---- the tab's reports
// 0 <= now - stamp < maxAgeMs: a report stamped in the future is not recent.
bool isRecent(qint64 updatedAtMs, qint64 nowMs, qint64 maxAgeMs);
// The same, with maxAgeMs itself still counting.
bool isWithin(qint64 updatedAtMs, qint64 nowMs, qint64 maxAgeMs);

// ---- whether and how an action may reach the tab
enum class TabOutcome {
    dispatch,
    dispatchOnRecentState, // the scan missed, but the tab spoke within 8 s
    ignoredNoActiveTab,
    ignoredNoTab,
    recovery // a play that finds no tab but something to resume
};
TabOutcome tabOutcome(PlayerAction action, bool hasTab, bool recentState, bool resumable, bool playingNow);

enum class Recovery {
    noTabConfirmed, // silent for two minutes and no sign of a sleeping page
    asleep
};
Recovery recovery(qint64 stateAgeMs, const QString& lastError);

// ---- the confirmation of a track change
struct SongKeys {
    QString video; // the video ID in the address, else the trimmed address
    QString title; // the cleaned title, lower-cased
    double position = 0;
};
SongKeys songKeys(const PlayerState& shown);
bool songChanged(const SongKeys& before, const SongKeys& now);
// Previous restarted the same video instead of going back: it was more than
// 4 s in, and is now near its start after the window has passed.
bool rewound(const SongKeys& before, const SongKeys& now, double elapsedSeconds, double windowSeconds);

// ---- the back-history
struct History {
    QStringList urls; // oldest first, at most kHistoryLimit
    int index = -1;   // -1: not positioned
    std::optional<QString> pendingTarget;
};
// Records a watch address the tab played: the step back that was asked for
// is resolved instead of pushed, a repeat of the newest is not pushed again.
void record(History& history, const QString& url);
// One step back from the shown address (or the newest entry); none at the
// oldest. Moves the index and notes the pending target.
std::optional<QString> stepBack(History& history, const QString& shownURL);

// ---- playing an address
// The address with its first "autoplay" item (any case) set to 1 in place,
// or one appended; none for an address that is not YouTube's.
std::optional<QString> autoplayURL(const QString& url);

// ---- texts
// The user's line for a page's error code; empty: show nothing.
QString messageForCommandError(const QString& error, bool chromiumStandsIn, const QString& siteDomain);

// The state word the display falls back to when a command is not confirmed:
// what the tab last said within 12 s, else paused. None: leave the display.
std::optional<QString> resyncState(const QString& shownState, bool targetPlaying,
                                   const std::optional<YouTubeTabState>& tab, qint64 nowMs);

} // namespace larkspin::YouTubeActionPolicy

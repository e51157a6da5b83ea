#pragma once

#include "bridge/YouTubeTabOrderPolicy.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/YouTubeModeStatus.h"

#include <QString>

#include <map>
#include <optional>

// How the YouTube tab's reports become what the display shows, once
// YouTubeTabOrderPolicy let them count: whether a pause is believed, which
// position shows, when a state is worth publishing, how the ad's skip count
// steps, and what the poll and the heartbeat make of a report's age. Pure functions over plain values; times
// are milliseconds since 1970 unless a name says otherwise.
namespace larkspin::YouTubeStatePolicy {

// ---- play smoothing: a lone paused report does not stop a playing display
struct Smoothing {
    std::optional<QString> url; // the stream the fields belong to
    double sample = 0;          // last position sample (seconds)
    qint64 sampleAtMs = 0;
    qint64 playingTrueAtMs = 0;
    qint64 pauseCandidateAtMs = 0; // 0: none
    double pauseCandidatePosition = 0;
};

// `displayShowsPlaying`: the display shows this same address playing.
bool stabilizedPlaying(Smoothing& smoothing, bool playing, const QString& url, double position,
                       const QString& reason, const QString& origin, qint64 nowMs, bool displayShowsPlaying);

// The prediction a transport command made, held against reports taken
// before it for at most 4 s.
struct Optimistic {
    std::optional<bool> playing;
    qint64 atMs = 0;
};
struct Reconciled {
    bool playing = false;
    bool keptPrediction = false; // the report said otherwise and was overruled
    bool operator==(const Reconciled&) const = default;
};
Reconciled reconcileOptimistic(Optimistic& optimistic, bool playing, qint64 sampleUpdatedAtMs, qint64 nowMs);

// The tab's repeat mode folded into the shown one ("off" from the tab never
// switches repeat off by itself).
RepeatModeState observeRepeat(RepeatModeState shown, RepeatModeState observed);

// The user's repeat choice, held on display against the tab's reports until
// `untilMs` or until the tab confirms it.
struct RepeatOverride {
    std::optional<RepeatModeState> mode;
    qint64 untilMs = 0;
    bool activeAt(qint64 nowMs) const { return mode && untilMs > nowMs; }
    bool operator==(const RepeatOverride&) const = default;
};
// The tab's repeat mode folded into the shown one while a choice is held:
// a report of "off" keeps a held "all" or "one", a report of the held mode
// (or of "all" over a held "one", "one" under a held "all") ends the hold.
// Without a hold (it is cleared) as above.
RepeatModeState observeRepeat(RepeatModeState shown, RepeatModeState observed, RepeatOverride& held,
                              qint64 nowMs);
// The mode a repeat change starts from: the tab's own report when it has one
// (its "one" under a shown "all" reads "all"), else the held choice while it
// lasts, else the shown mode.
RepeatModeState resolvedRepeatMode(const std::optional<RepeatModeState>& tab, RepeatModeState shown,
                                   const RepeatOverride& held, qint64 nowMs);
// The tab carries the target out (its "one" also counts for "all").
bool reportsRepeatTarget(RepeatModeState resolved, RepeatModeState target);
// What shows once every attempt is spent and the tab was found at `found`:
// the tab's mode, except that a tab stuck at "off" for a requested mode other
// than "off" keeps the request on display for 30 s.
struct RepeatFinal {
    RepeatModeState shown;
    RepeatOverride held;
    bool operator==(const RepeatFinal&) const = default;
};
RepeatFinal finalRepeat(RepeatModeState target, RepeatModeState found, qint64 nowMs);
// The tab's repeat text: "all", "one", else off.
RepeatModeState normalizedRepeatMode(const std::optional<QString>& text);

// ---- the back-history's settle time: an address enters it once watched 1.5 s
struct Settle {
    std::optional<QString> url; // canonical
    qint64 sinceMs = 0;
};
// Whether the address is offered to the history now.
bool settled(Settle& settle, const QString& url, const QString& source, qint64 nowMs);

// ---- what shows
// The song of a page title and its channel: track and artist.
struct TrackArtist {
    QString track;
    QString artist;
    friend bool operator==(const TrackArtist&, const TrackArtist&) = default;
};
TrackArtist trackAndArtist(const QString& title, const std::optional<QString>& channel);

struct PositionInputs {
    double position = 0;
    double duration = 0;
    QString url;
    QString videoID;
    QString trackKey;
    QString title;
    QString artist;
    QString reason; // eventWord
    QString origin; // eventWord
    bool withinHeartbeatWindow = false; // before the quiet window's end + 0.9 s
};
// A reading near zero for the video already shown keeps the shown position
// unless the video really restarted.
double resolvedPosition(const PositionInputs& in, const PlayerState& shown);

// The texts that make a state worth publishing; the position in half seconds.
QString signature(const PlayerState& state);
// The shown state with the new one's play state, length and position, when
// one of them moved enough to show; none: publish nothing.
std::optional<PlayerState> positionOnlyRefresh(const PlayerState& shown, const PlayerState& next, qint64 nowMs);

// The transition's end: the report shows the video it went to, and plays or
// has started.
bool confirmsTransition(const YouTubeTabState& sample, const QString& sampleVideo,
                        const std::optional<QString>& target, const QString& baseline);

// ---- the poll: what a report of this age is worth
enum class PollUse {
    bridge,         // shown
    bridgeRequest,  // shown, and a new report is asked for
    stale,          // shown as "bridge-stale" (its playing flag is not believed), and asked for
    pausedHold,     // a paused page that says nothing new, shown for 3 minutes
    none            // not shown: asked for, and the no-state path follows
};
PollUse pollUse(qint64 ageMs, bool playing, bool onYouTube);
QString pollSourceWord(PollUse use);

// ---- the heartbeat, every 5 s while YouTube is selected
enum class Heartbeat { nothing, request, pauseAndRequest, pauseLost };
Heartbeat heartbeat(bool reachable, bool displayPlaying, bool displayOnYouTube, qint64 ageMs);

// ---- the ad's skip offer: its count steps at most once a second
struct AdSkip {
    YouTubeAdSkip skip = YouTubeAdSkip::none;
    std::optional<int> skipIn;
    qint64 steppedAtMs = 0; // monotonic
};
// True when anything shown changed.
bool noteAdSkip(AdSkip& shown, bool adPlaying, YouTubeAdSkip skip, std::optional<int> seconds, qint64 monotonicMs);

// ---- texts
// The Chromium wording of a status, when Chromium plays YouTube; none: the
// Safari wording stands. `linked`: the extension is connected or was seen.
std::optional<StatusDisplay> chromeYouTubeStatus(YouTubeModeStatus status, bool chromiumStandsIn, bool linked,
                                               const QString& browserName);

} // namespace larkspin::YouTubeStatePolicy

#pragma once

#include "artwork/ArtworkResult.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "nowplaying/YouTubeDisplayPolicy.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "nowplaying/YouTubeStatePolicy.h"

#include <QString>

#include <optional>
#include <vector>

// What one report of the YouTube tab, already accepted and ordered by the
// bridge, makes of the display: the live update that shows it at once, and
// the full resolution (titles, artwork, position, what to publish). The
// resolver gathers what it knows, hands it here as values, and carries out
// the outcome: its one write of the display and the side effects in order.
// Pure functions over plain values; times are milliseconds since 1970.
namespace larkspin::YouTubeTabReportPolicy {

// The two windows after a command, timed from its send and kept apart on
// purpose: for the quiet window the tab's heartbeat and time-update reports
// are not shown, since they may predate the command; for the quiet window
// and the position hold after it, a report near zero of the same track keeps
// the shown position, since the tab answering a command may briefly say 0.
inline constexpr qint64 kQuietWindowMs = 700;
inline constexpr qint64 kPositionHoldMs = 900;

// What the reports have been so far.
struct Memory {
    std::optional<QString> lastVideoID;
    // Of the last state published whole.
    std::optional<QString> lastSignature;
    // The full resolution of a live report runs once per track every 2 s.
    std::optional<QString> liveRefreshSignature;
    qint64 liveRefreshAtMs = 0;
    QString lastLoggedMetadataKey;
    QString lastPauseDiagnostic;
    QString lastYouTubeURL;
    YouTubeStatePolicy::Smoothing smoothing;
    YouTubeStatePolicy::Optimistic optimistic;
    YouTubeStatePolicy::Settle settle;
};

// What the resolver knows besides the report.
struct Facts {
    // What the display will show (the driver's upcoming state).
    PlayerState shows;
    Memory memory;
    std::optional<PlayerState> cache;
    bool appleArtwork = false;
    YouTubeModeStatus status = YouTubeModeStatus::notConnected;
    qint64 nowMs = 0;
    // The end of the quiet window after the last command sent.
    qint64 quietUntilMs = 0;
};

// A side effect of a report, carried out in order.
struct Effect {
    enum class Kind {
        status,        // `status`
        adPlaying,     // the ad flag is `flag`
        observeRepeat, // the report's repeat mode
        recordURL,     // `text` enters the back-history
        log,           // `text`
        logPoll,       // `text`, a poll line
        forgetArtwork, // another video: the catalogue artwork of the one before goes
        cover,         // the ad's cover over the held song: playing `flag`, source word `text`
    };
    Kind kind = Kind::log;
    YouTubeModeStatus status = YouTubeModeStatus::ok;
    bool flag = false;
    QString text;
    friend bool operator==(const Effect&, const Effect&) = default;
};

// How a state reaches the display.
enum class How {
    nothing,
    showInPlace,  // at once, in place of a reading still waiting
    positionOnly, // the shown state with only its play state, length or position moved, for the coalescing
    publish,      // a new state for the coalescing: logged, kept as the last song and saved
};

struct Write {
    How how = How::nothing;
    PlayerState state;
};

// What the full resolution still needs once the report's own write landed:
// the artwork's facts and the transition's marks.
struct Resolution {
    QString source;
    QString url; // trimmed
    QString videoID;
    QString thumbnail;
    YouTubeStatePolicy::TrackArtist named;
    QString trackKey;
    QString identity;
    bool lookupAllowed = false;
    bool playing = false;
    double position = 0;
    double duration = 0; // the report's
    // What shows once the report's own write landed.
    PlayerState shown;
};

struct Taken {
    std::vector<Effect> effects;
    Write write;                // nothing or showInPlace
    std::size_t writeAfter = 0; // the write lands after this many effects
    std::optional<Resolution> resolution;
    Memory memory;
};

// Where a pushed report goes.
enum class Road {
    ignored,     // not a YouTube page, or a heartbeat in the quiet window
    homePreview, // the home page's preview plays under the song on display
    ad,
    track,
};
Road liveRoad(const YouTubeTabState& report, qint64 nowMs, qint64 quietUntilMs);

// A pushed report on the `track` road and the ones before it; `marks`: what
// the track transition puts on the states built from it, once it took the
// report.
Taken live(const YouTubeTabState& report, YouTubeDisplayPolicy::Transition marks, const Facts& facts);
// The poll's report of this age (`source` is its word, e.g. "bridge-stale").
Taken polled(const YouTubeTabState& report, const QString& source, const Facts& facts);

// The artwork's facts of the resolution's track, as the catalogue artwork
// answered.
struct ArtworkFacts {
    // The caches' likely match (only asked with the Apple choice).
    std::optional<ArtworkResult> cached;
    // Found, or looked up in vain.
    bool settled = false;
};

struct Resolved {
    std::vector<Effect> effects; // before the write
    Write write;                 // nothing, positionOnly or publish
    Memory memory;
};
// `facts.shows` is what shows once the transition took the report.
Resolved resolved(const Resolution& resolution, const ArtworkFacts& artwork, YouTubeDisplayPolicy::Transition marks,
                  const Facts& facts);

} // namespace larkspin::YouTubeTabReportPolicy

#pragma once

#include "core/async/Clock.h"
#include "sources/music/MusicNowPlaying.h"
#include "sources/music/MusicRepeatMode.h"
#include "sources/music/MusicToggleResult.h"
#include "sources/music/MusicTrackMetadata.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

// What the Music driver reads of the Music app through its controller
// (MusicController); tests give the driver a fake (tests/support/FakeMusicApp).
// Every call is made on the main thread and never blocks it: the scripts run
// on the controller's own queue, and awaited calls resume on the main thread.
class MusicAppReads {
public:
    virtual ~MusicAppReads() = default;

    // One reading of the app, raced against `timeout`: none when the app gave
    // no reading in time, is not running, or answered nothing usable. While
    // an earlier read's script still runs, answers the last kept reading at
    // once and starts no second script, so a slow app never piles up reads.
    virtual QCoro::Task<std::optional<MusicNowPlaying>> fetchNowPlayingAsync(Clock::Duration timeout) = 0;
    // The library track with that persistent ID (a numeric database ID as
    // fallback); none when not found, not answered within the larger of
    // `timeout` and 0.3 s, or the ID is blank.
    virtual QCoro::Task<std::optional<MusicTrackMetadata>> fetchTrackMetadataAsync(const QString& persistentID,
                                                                                  Clock::Duration timeout) = 0;
    // The last script run was refused for lack of automation consent, until
    // a later run produces a result.
    virtual bool lastAutomationDenied() const = 0;
    // Queues one of the driver's own command texts (next, previous, resume,
    // seek, the consent probe) on the controller's queue; the reply is
    // dropped, failures only logged.
    virtual void runAppleScriptAsync(const QString& source) = 0;
};

// Everything the Music driver asks of the Music app: the reads, and the
// transport, repeat and play operations.
class MusicAppControl : public MusicAppReads {
public:
    // Opens the app without bringing it to the front when it is not running
    // and no launch was asked for in the last 3 s; never waits.
    virtual void ensureMusicRunning() = 0;
    // Pauses a playing app, resumes a paused one, starts a stopped one's
    // current track; never starts the app.
    virtual QCoro::Task<MusicToggleResult> togglePlayPause() = 0;
    // Pauses the app only when it plays; true when it paused.
    virtual QCoro::Task<bool> pauseIfPlaying() = 0;
    // Fire and forget; a position that is not finite sends nothing.
    virtual void setPlayerPosition(double seconds) = 0;
    // Each answers the mode the app reports afterwards ("off" when it gave
    // no answer), for the caller to compare with what it asked.
    virtual QCoro::Task<MusicRepeatMode> setRepeatMode(MusicRepeatMode mode) = 0;
    virtual QCoro::Task<MusicRepeatMode> cycleRepeatMode() = 0;
    // A fresh read of the repeat mode; `fallback` (else "off") when the app
    // does not answer within `timeout`.
    virtual QCoro::Task<MusicRepeatMode> fetchRepeatModeAsync(Clock::Duration timeout,
                                                              std::optional<MusicRepeatMode> fallback) = 0;
    // Fire and forget: the track by persistent ID, else by database ID, else
    // the library track by title and artist; makes sure the app runs first.
    virtual void playTrack(const QString& persistentID, const QString& title, const std::optional<QString>& artist) = 0;
};

} // namespace larkspin

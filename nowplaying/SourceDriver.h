#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "lyrics/LyricsTrackContext.h"
#include "nowplaying/DriverDisplay.h"
#include "nowplaying/PollIntervalPolicy.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "scrobbling/LocalPlaybackSource.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace larkspin {

class DriverHost;

// What the coordinator asks of one source. The coordinator keeps what every
// source shares (coalescing, the position ticker, the switch, the play-log
// hand-off, the system now-playing information); a driver keeps its source's
// fields and rules and reaches back only through its DriverHost. Adding a
// source is adding a driver: the coordinator never names one.
class SourceDriver {
public:
    virtual ~SourceDriver() = default;

    virtual PlaybackSource source() const = 0;
    // Called once by the coordinator before any other call but source().
    void attach(DriverHost& host)
    {
        host_ = &host;
        display_ = std::make_unique<DriverDisplay>(host);
        attached();
    }
    // The reading this driver published last waits no more in the
    // coalescing: it was shown, found equal to the display, or dropped.
    void readingSettled() { display_->settled(); }

    // ---- learning of changes
    // Every source is read at its poll interval while selected; a driver
    // whose source also pushes its changes hands them to host().publish()
    // as they come.
    // Reads the source and publishes a changed reading.
    virtual QCoro::Task<void> poll() = 0;
    // How often the source is read while selected, by what it shows.
    virtual PollIntervalPolicy::PollRow pollRow() const = 0;
    // Seconds until the next poll, given what is shown: the row's answer for
    // a source that syncs no action.
    virtual double pollInterval(const PlayerState& shown, bool lyricsActive) const;
    // How long a published reading waits for newer ones before it is shown.
    virtual Clock::Duration publishDelay() const { return Clock::Duration(80); }
    // The next reading is published even when it equals the last one.
    virtual void forgetLastReading() = 0;
    // The position reached the end with repeat on: read the source again
    // soon (the loop may have restarted the track).
    virtual void refreshAfterRepeatLoop() {}

    // ---- commands
    virtual void handle(PlayerAction action) = 0;
    // A seek to `seconds` (clamped to the track), shown through the host
    // when the source takes it.
    virtual void seek(double seconds) = 0;
    // Plays a chosen address (a video, a list entry) in this source.
    virtual void playURL(const QString& url) {}
    // A repeat mode the user asked for.
    virtual void requestRepeatMode(RepeatModeState target) {}
    // The mode a repeat change steps from, `shown` unless the source knows
    // better.
    virtual RepeatModeState repeatModeForChange(RepeatModeState shown) const { return shown; }
    // The line a transport button shows when it cannot work now.
    virtual std::optional<StatusDisplay> deadButtonFeedback() const { return std::nullopt; }

    // ---- the source switch
    // The user leaves this source for `to`: pause it, drop its pending work.
    virtual void leave(PlaybackSource to) = 0;
    // The user picks this source: show its last known state at once. Runs
    // while the source left is still selected.
    virtual void enter(PlaybackSource from) = 0;
    // The repeat mode shown on entry; a mode shown while selected is told.
    virtual RepeatModeState repeatModeOnEntry() const { return RepeatModeState::off; }
    virtual void repeatModeShown(RepeatModeState mode) {}
    // The artwork source setting changed.
    virtual void artworkSourceChanged() {}

    // One turn after the coordinator has started: the current state of
    // whatever the driver follows counts as its first report.
    virtual void launched() {}

    // ---- state files
    // Reads the source's state files at launch, through the host.
    virtual void loadStateFiles() {}
    // The application quits: the state files take the source's last state as
    // it stands, its times included.
    virtual void saveStateFiles() {}

    // ---- status
    // The status lines the panel shows instead of a track while selected.
    virtual std::optional<StatusDisplay> statusLines() const { return std::nullopt; }
    // A one-time notice shown, whatever the source, when no lines are.
    virtual std::optional<QString> notice() const { return std::nullopt; }
    // Runs a status button's action when it is this source's.
    virtual bool performStatusAction(StatusDisplay::OpenAction action) { return false; }
    // Whether the menu-bar item shows the app's title rather than a track.
    virtual bool forcesAppTitle(qint64 nowMs) const { return false; }

    // ---- the play log
    // The play log's source column for what this source plays.
    virtual LocalPlaybackSource playLogSource() const = 0;
    // The key under which the play log counts a shown track; none when the
    // track cannot be told apart well enough to be logged.
    virtual std::optional<QString> playLogKey(const PlayerState& shown) const = 0;

    // ---- lyrics
    // Which song the lyrics engine looks up and follows for a shown state;
    // none when there is no title to look up.
    virtual std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const = 0;

protected:
    DriverHost& host() const { return *host_; }
    // The driver's one writer of the display, over its host.
    DriverDisplay& display() const { return *display_; }
    // The host is known from here on.
    virtual void attached() {}

private:
    DriverHost* host_ = nullptr;
    std::unique_ptr<DriverDisplay> display_;
};

} // namespace larkspin

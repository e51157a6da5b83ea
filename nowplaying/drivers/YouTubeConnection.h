#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"
#include "nowplaying/YouTubeModeStatus.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class DriverDisplay;
class DriverHost;
class YouTubeBridgeLink;
class YouTubeController;

// What every part of the YouTube driver reaches: the coordinator through the
// driver's host, the display through the driver's one writer, the bridge's
// controller once the bridge runs, and the mode status the parts conclude
// from the tab's answers.
class YouTubeConnection {
public:
    YouTubeConnection(std::function<DriverHost&()> host, std::function<DriverDisplay&()> display,
                      std::function<YouTubeController*()> controller, bool safariOnSystem);

    DriverHost& host() const { return host_(); }
    // Every change of the display goes through here, and what the display
    // will show is read here: the host is never asked back.
    DriverDisplay& display() const { return display_(); }
    Clock& clock() const;
    // None until the bridge runs.
    YouTubeController* controller() const;
    YouTubeBridgeLink* link() const;
    bool safariOnSystem() const { return safariOnSystem_; }
    // Chromium is the YouTube browser: chosen or in use, or the only one
    // where Safari is not on this system. Safari's recovery stands down and
    // the lines the user sees name the Chromium browser.
    bool chromiumStandsIn() const;
    std::optional<YouTubeTabState> lastTabState() const;
    void log(const QString& line) const;

    YouTubeModeStatus status() const { return status_; }
    void setStatus(YouTubeModeStatus status);

    // A YouTube page reported within `maxAgeMs`.
    bool hasRecentTabState(qint64 maxAgeMs) const;
    // Whether the tab plays, from a report within `maxAgeMs`; else as the
    // display shows it.
    bool resolvedPlayingState(qint64 maxAgeMs) const;

private:
    std::function<DriverHost&()> host_;
    std::function<DriverDisplay&()> display_;
    std::function<YouTubeController*()> controller_;
    bool safariOnSystem_ = true;
    YouTubeModeStatus status_ = YouTubeModeStatus::notConnected;
};

} // namespace larkspin

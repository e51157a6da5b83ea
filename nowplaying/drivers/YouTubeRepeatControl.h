#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"

#include <QCoroTask>

namespace larkspin {

class YouTubeCommandConfirmer;
class YouTubeConnection;

// The repeat mode of the YouTube tab. The page answers through the bridge
// with a delay, so the chosen mode shows at once and is held against reports
// that still carry the old one; the tab is asked up to four times and watched
// after each; what it finally reports wins, except that a tab stuck at "off"
// leaves the request on display for a while.
class YouTubeRepeatControl {
public:
    explicit YouTubeRepeatControl(YouTubeConnection& connection) : c_(connection) { }

    // A report's mode, unless a change is held against it.
    void observe(const YouTubeTabState& state);
    // The mode as the tab reports it, the hold and the mode shown weighed.
    RepeatModeState resolvedMode() const;
    RepeatModeState modeOnEntry() const;
    void shown(RepeatModeState mode) { lastMode_ = mode; }
    QCoro::Task<void> change(RepeatModeState target, YouTubeDriverDetail::Run run, YouTubeCommandConfirmer& sender);

private:
    void show(RepeatModeState mode, YouTubeStatePolicy::RepeatOverride held);
    // Reads the tab's mode now and then up to `checks` more times 0.12 s
    // apart until it reports the target; the last mode read.
    QCoro::Task<RepeatModeState> watch(RepeatModeState target, int checks, YouTubeDriverDetail::Run run);

    YouTubeConnection& c_;
    RepeatModeState lastMode_ = RepeatModeState::off;
    YouTubeStatePolicy::RepeatOverride override_;
};

} // namespace larkspin

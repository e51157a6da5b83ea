#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"

#include "sources/youtube/YouTubeCommand.h"

#include <QCoroTask>

#include <functional>

namespace larkspin {

class YouTubeConnection;

// The repeat mode of the YouTube tab. The page answers through the bridge
// with a delay, so the chosen mode shows at once and is held against reports
// that still carry the old one; the tab is asked up to four times and watched
// after each; what it finally reports wins, except that a tab stuck at "off"
// leaves the request on display for a while.
class YouTubeRepeatControl {
public:
    // How a change reaches the tab: a command sent with its acknowledgement
    // awaited (a time-out and a retry delay in seconds, whether to retry),
    // and the acknowledgement's error put on display.
    struct Sender {
        std::function<QCoro::Task<YouTubeDriverDetail::Ack>(YouTubeCommand command, double timeout,
                                                            double retryDelay, bool retry, YouTubeDriverDetail::Run run)>
            send;
        std::function<void(const YouTubeDriverDetail::Ack& ack)> apply;
    };

    explicit YouTubeRepeatControl(YouTubeConnection& connection) : c_(connection) { }

    // A report's mode, unless a change is held against it.
    void observe(const YouTubeTabState& state);
    // The mode as the tab reports it, the hold and the mode shown weighed.
    RepeatModeState resolvedMode() const;
    RepeatModeState modeOnEntry() const;
    void shown(RepeatModeState mode) { lastMode_ = mode; }
    QCoro::Task<void> change(RepeatModeState target, YouTubeDriverDetail::Run run, Sender sender);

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

// A repeat change on the YouTube tab. The page answers through the bridge
// with a delay, so the chosen mode shows at once and is held against reports
// that still carry the old one; the tab is asked up to four times and watched
// after each; what it finally reports wins, except that a tab stuck at "off"
// leaves the request on display for a while.
#include "nowplaying/drivers/YouTubeDriver.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeDriver_Private.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

using namespace YouTubeDriverDetail;
namespace State = YouTubeStatePolicy;

namespace {

constexpr qint64 kFirstHoldMs = 3200;
constexpr int kAttempts = 4;
constexpr int kChecksPerAttempt = 12;
constexpr int kChecksAtTheEnd = 10;
constexpr Clock::Duration kCheckGap{120};

} // namespace

RepeatModeState YouTubeDriver::resolvedRepeatMode() const
{
    YouTubeBridgeLink* bridge = link();
    const std::optional<YouTubeTabState> last = bridge ? bridge->lastState() : std::nullopt;
    const std::optional<RepeatModeState> tab =
        last && last->repeatMode ? std::optional(State::normalizedRepeatMode(last->repeatMode)) : std::nullopt;
    return State::resolvedRepeatMode(tab, lastRepeatMode_, repeatOverride_, host().clock().nowMs());
}

RepeatModeState YouTubeDriver::repeatModeForChange(RepeatModeState) const
{
    return resolvedRepeatMode();
}

void YouTubeDriver::requestRepeatMode(RepeatModeState target)
{
    if (!host().isSelected()) {
        return;
    }
    host().run([this, target](std::stop_token alive) { return repeatTask(target, std::move(alive)); });
}

void YouTubeDriver::showRepeat(RepeatModeState mode, State::RepeatOverride held)
{
    repeatOverride_ = held;
    host().showRepeatMode(mode);
}

QCoro::Task<RepeatModeState> YouTubeDriver::watchRepeat(RepeatModeState target, int checks, Run run)
{
    RepeatModeState mode = resolvedRepeatMode();
    for (int check = 0; check < checks && !State::reportsRepeatTarget(mode, target); ++check) {
        // Fresh state before the first wait and every second one after it.
        if (check % 2 == 0) {
            if (YouTubeBridgeLink* bridge = link()) {
                bridge->requestState();
            }
        }
        co_await host().clock().sleep(kCheckGap, run.cancel);
        if (run.gone()) {
            co_return mode;
        }
        mode = resolvedRepeatMode();
    }
    co_return mode;
}

QCoro::Task<void> YouTubeDriver::repeatTask(RepeatModeState target, std::stop_token alive)
{
    const Run run{alive, alive};
    const RepeatModeState initial = resolvedRepeatMode();
    logLine(QStringLiteral("youtube repeat toggle target=%1 initial=%2").arg(toString(target), toString(initial)));
    if (initial == target) {
        showRepeat(target, {});
        co_return;
    }
    showRepeat(target, {target, host().clock().nowMs() + kFirstHoldMs});

    const YouTubeCommand command = YouTubeCommand::withText(YouTubeCommand::Kind::setRepeatMode, toString(target));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Ack ack = co_await sendAwaitAckWithRetry(command, 1.1, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
        applyAck(ack);
        const RepeatModeState observed = co_await watchRepeat(target, kChecksPerAttempt, run);
        if (run.gone()) {
            co_return;
        }
        logLine(QStringLiteral("youtube repeat attempt observed=%1 target=%2").arg(toString(observed), toString(target)));
        if (State::reportsRepeatTarget(observed, target)) {
            showRepeat(target, {});
            co_return;
        }
    }

    if (YouTubeBridgeLink* bridge = link()) {
        bridge->requestState();
    }
    const RepeatModeState found = co_await watchRepeat(target, kChecksAtTheEnd, run);
    if (run.gone()) {
        co_return;
    }
    const State::RepeatFinal final = State::finalRepeat(target, found, host().clock().nowMs());
    showRepeat(final.shown, final.held);
    logLine(QStringLiteral("youtube repeat final target=%1 final=%2").arg(toString(target), toString(found)));
}

} // namespace larkspin

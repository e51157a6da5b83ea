/*
 * Settles the tab's repeat mode from three inputs: the tab's last report, the mode last shown and
 * a timed hold on a requested mode. Reports come in through observe, while change shows the
 * request, sends it and polls through watch. Both weigh the same lastMode_ and override_, so a
 * report arriving in the middle of a change is judged against the hold that change has set.
 */
#include "nowplaying/drivers/YouTubeRepeatControl.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "sources/youtube/YouTubeBridgeLink.h"

namespace larkspin {

using namespace YouTubeDriverDetail;
namespace State = YouTubeStatePolicy;

namespace {

constexpr qint64 kFirstHoldMs = 3200;
// A full watch is 12 checks of 120 ms, or 1.44 s, so four attempts can watch for 5.76 s and
// outlast the first hold of 3.2 s, which is not renewed.
constexpr int kAttempts = 4;
constexpr int kChecksPerAttempt = 12;
constexpr int kChecksAtTheEnd = 10;
constexpr Clock::Duration kCheckGap{120};

} // namespace

void YouTubeRepeatControl::observe(const YouTubeTabState& state)
{
    const RepeatModeState next =
        State::observeRepeat(lastMode_, State::normalizedRepeatMode(state.repeatMode), override_, c_.clock().nowMs());
    // The host hears only of changes, so repeated equal reports cause no display call.
    if (next != lastMode_) {
        lastMode_ = next;
        c_.host().showRepeatMode(next);
    }
}

RepeatModeState YouTubeRepeatControl::resolvedMode() const
{
    const std::optional<YouTubeTabState> last = c_.lastTabState();
    const std::optional<RepeatModeState> tab =
        last && last->repeatMode ? std::optional(State::normalizedRepeatMode(last->repeatMode)) : std::nullopt;
    return State::resolvedRepeatMode(tab, lastMode_, override_, c_.clock().nowMs());
}

// Unlike resolvedMode, this ignores any hold: the tab's own report wins, then the last mode.
RepeatModeState YouTubeRepeatControl::modeOnEntry() const
{
    const std::optional<YouTubeTabState> last = c_.lastTabState();
    if (last && last->repeatMode) {
        return State::normalizedRepeatMode(last->repeatMode);
    }
    return lastMode_;
}

void YouTubeRepeatControl::show(RepeatModeState mode, State::RepeatOverride held)
{
    // The hold is replaced on every call, so passing {} ends it.
    override_ = held;
    c_.host().showRepeatMode(mode);
}

QCoro::Task<RepeatModeState> YouTubeRepeatControl::watch(RepeatModeState target, int checks, Run run)
{
    RepeatModeState mode = resolvedMode();
    for (int check = 0; check < checks && !State::reportsRepeatTarget(mode, target); ++check) {
        // Fresh state before the first wait and every second one after it.
        if (check % 2 == 0) {
            if (YouTubeBridgeLink* bridge = c_.link()) {
                bridge->requestState();
            }
        }
        co_await c_.clock().sleep(kCheckGap, run.cancel);
        // The caller must test run.gone() itself, since the mode returned here may be neither
        // fresh nor the target.
        if (run.gone()) {
            co_return mode;
        }
        mode = resolvedMode();
    }
    co_return mode;
}

QCoro::Task<void> YouTubeRepeatControl::change(RepeatModeState target, Run run, Sender sender)
{
    const RepeatModeState initial = resolvedMode();
    c_.log(QStringLiteral("youtube repeat toggle target=%1 initial=%2").arg(toString(target), toString(initial)));
    if (initial == target) {
        show(target, {});
        co_return;
    }
    show(target, {target, c_.clock().nowMs() + kFirstHoldMs});

    const YouTubeCommand command = YouTubeCommand::withText(YouTubeCommand::Kind::setRepeatMode, toString(target));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The sender's own retry is off because this loop does the repeating.
        const Ack ack = co_await sender.send(command, 1.1, 0.18, false, run);
        if (run.gone()) {
            co_return;
        }
        sender.apply(ack);
        const RepeatModeState observed = co_await watch(target, kChecksPerAttempt, run);
        if (run.gone()) {
            co_return;
        }
        c_.log(
            QStringLiteral("youtube repeat attempt observed=%1 target=%2").arg(toString(observed), toString(target)));
        if (State::reportsRepeatTarget(observed, target)) {
            show(target, {});
            co_return;
        }
    }

    if (YouTubeBridgeLink* bridge = c_.link()) {
        bridge->requestState();
    }
    const RepeatModeState found = co_await watch(target, kChecksAtTheEnd, run);
    if (run.gone()) {
        co_return;
    }
    // The policy decides both what shows and what stays held; the log below gives the mode found,
    // which may differ from the one shown.
    const State::RepeatFinal final = State::finalRepeat(target, found, c_.clock().nowMs());
    show(final.shown, final.held);
    c_.log(QStringLiteral("youtube repeat final target=%1 final=%2").arg(toString(target), toString(found)));
}

} // namespace larkspin

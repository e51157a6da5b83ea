/*
 * Reads and changes the player's state by script, then turns the reply's text into a typed result.
 * The setters for shuffle, position and volume send and forget; the toggle, the pause and the
 * repeat changes await a reply without a limit of their own; the volume and repeat reads made with
 * a timeout go through runAppleScriptWithin(). No coroutine here uses the controller after its
 * await, so it may go away while a reply is pending.
 */
#include "sources/music/MusicController.h"

#include "core/async/WithTimeout.h"
#include "sources/music/MusicScripts.h"

#include <algorithm>

namespace larkspin {

namespace {

// The raced reads give a slow app at least this long.
constexpr Clock::Duration kShortestRacedRead = std::chrono::milliseconds(100);

// The two ways a race ends without a reply; runAppleScriptWithin() folds both into the same outer
// none.
enum class Late { timedOut, cancelled };

} // namespace

QCoro::Task<std::optional<std::optional<QString>>> MusicController::runAppleScriptWithin(QString source,
                                                                                        Clock::Duration limit)
{
    using Reply = std::optional<QString>;
    // The run starts before the first suspension, so the lambda never uses
    // the controller once it may be gone; a late reply is dropped.
    auto run = [this, source](std::stop_token) -> QCoro::Task<tl::expected<Reply, Late>> {
        co_return co_await runAppleScriptAsyncWithResult(source);
    };
    const tl::expected<Reply, Late> answer =
        co_await withTimeout<Reply, Late>(clock_, limit, {}, Late::timedOut, Late::cancelled, run);
    if (!answer) {
        co_return std::nullopt;
    }
    // Wraps the reply even when it is none: a failed run comes back as an engaged outer value
    // holding none, which is how callers tell it from a passed limit.
    co_return *answer;
}

// Fails in two ways with the same result: no reply, or a reply that is none of the known words.
QCoro::Task<MusicToggleResult> MusicController::togglePlayPause()
{
    const QString script = MusicScripts::togglePlayPause();
    const std::optional<QString> reply = co_await runAppleScriptAsyncWithResult(script);
    if (!reply) {
        co_return MusicToggleResult::failed;
    }
    co_return musicToggleResultFromString(*reply).value_or(MusicToggleResult::failed);
}

QCoro::Task<bool> MusicController::pauseIfPlaying()
{
    const QString script = MusicScripts::pauseIfPlaying();
    const std::optional<QString> reply = co_await runAppleScriptAsyncWithResult(script);
    // True only for the exact reply "paused"; false covers both nothing to pause and a failed run.
    co_return reply == u"paused";
}

void MusicController::setShuffle(bool enabled)
{
    runAppleScriptAsync(MusicScripts::setShuffle(enabled));
}

void MusicController::setPlayerPosition(double seconds)
{
    // The builder may answer none for a position it cannot put into a script; then nothing is sent
    // and the caller is not told.
    if (const std::optional<QString> script = MusicScripts::setPlayerPosition(seconds)) {
        runAppleScriptAsync(*script);
    }
}

std::optional<double> MusicController::fetchPlayerVolume()
{
    const std::optional<QString> reply = runAppleScript(MusicScripts::playerVolume());
    return reply ? MusicScripts::playerVolumeFromReply(*reply) : std::nullopt;
}

QCoro::Task<std::optional<double>> MusicController::fetchPlayerVolumeAsync(Clock::Duration timeout)
{
    // The larger value wins: a timeout of 0 still waits 100 ms, one of 2 s stays 2 s.
    const std::optional<std::optional<QString>> answer =
        co_await runAppleScriptWithin(MusicScripts::playerVolume(), std::max(timeout, kShortestRacedRead));
    // Both levels must be ruled out before the double dereference: the outer is none when the
    // limit passed, the inner when the run failed.
    if (!answer || !*answer) {
        co_return std::nullopt;
    }
    co_return MusicScripts::playerVolumeFromReply(**answer);
}

void MusicController::setPlayerVolume(double fraction)
{
    if (const std::optional<QString> script = MusicScripts::setPlayerVolume(fraction)) {
        runAppleScriptAsync(*script);
    }
}

QCoro::Task<MusicRepeatMode> MusicController::fetchRepeatModeAsync(Clock::Duration timeout,
                                                                   std::optional<MusicRepeatMode> fallback)
{
    const std::optional<std::optional<QString>> answer =
        co_await runAppleScriptWithin(MusicScripts::repeatMode(), std::max(timeout, kShortestRacedRead));
    // Only a missing answer uses the fallback, and "off" when the caller gave none.
    if (!answer) {
        co_return fallback.value_or(MusicRepeatMode::off);
    }
    // The app answered, if only with a failure: that is its word, not the
    // caller's guess.
    co_return MusicScripts::normalizeRepeatMode(answer->value_or(QString()));
}

// One script both steps the mode and reports it, so no separate read can slip in between; a failed
// run is normalised like an empty reply.
QCoro::Task<MusicRepeatMode> MusicController::cycleRepeatMode()
{
    const QString script = MusicScripts::cycleRepeatMode();
    const std::optional<QString> reply = co_await runAppleScriptAsyncWithResult(script);
    co_return MusicScripts::normalizeRepeatMode(reply.value_or(QString()));
}

QCoro::Task<MusicRepeatMode> MusicController::setRepeatMode(MusicRepeatMode mode)
{
    const QString script = MusicScripts::setRepeatMode(mode);
    const std::optional<QString> reply = co_await runAppleScriptAsyncWithResult(script);
    // The result is what the app reported, not `mode`: a caller should show this value, as the two
    // can differ.
    co_return MusicScripts::normalizeRepeatMode(reply.value_or(QString()));
}

} // namespace larkspin

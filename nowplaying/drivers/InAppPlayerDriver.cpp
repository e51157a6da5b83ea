#include "nowplaying/drivers/InAppPlayerDriver.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"
#include "playback/InAppPlayback.h"

#include <cmath>

namespace larkspin {

namespace Support = InAppPlayerSupport;

namespace {

// The position a seek already shows and the store's after it differ by the
// time the seek took, at most.
constexpr double kSeekShownWithin = 1.0;

} // namespace

InAppPlayerDriver::InAppPlayerDriver(InAppPlayback& player, Traits traits)
    : player_(player), traits_(std::move(traits))
{
    player_.setStateListener(
        [this, alive = lifetime_.get_token()](const QString& reason, const PlayerState& state) {
            if (!alive.stop_requested()) {
                onPushed(reason, state);
            }
        });
}

InAppPlayerDriver::~InAppPlayerDriver() { lifetime_.request_stop(); }

QCoro::Task<void> InAppPlayerDriver::poll()
{
    read();
    co_return;
}

PollIntervalPolicy::PollRow InAppPlayerDriver::pollRow() const
{
    return {.playing = 2.5, .paused = 4.5, .otherwise = 12.0};
}

void InAppPlayerDriver::read()
{
    if (!host().isSelected()) {
        return;
    }
    consider(player_.snapshotPlayerState());
    followStoppedMessage();
}

void InAppPlayerDriver::onPushed(const QString& reason, const PlayerState& state)
{
    if (!host().isSelected()) {
        return;
    }
    host().log(traits_.name + QStringLiteral(" push update reason=")
                   + (reason.isEmpty() ? traits_.unnamedReason : reason),
               traits_.name);
    consider(state);
    followStoppedMessage();
    followStoreSeek(reason, state);
}

void InAppPlayerDriver::followStoppedMessage()
{
    std::optional<QString> message = player_.stoppedMessage();
    if (message != stoppedMessage_) {
        stoppedMessage_ = std::move(message);
        host().statusInputsChanged();
    }
}

std::optional<StatusDisplay> InAppPlayerDriver::statusLines() const
{
    const std::optional<QString> message = player_.stoppedMessage();
    if (!message || host().displayState().state != QLatin1String("idle")) {
        return std::nullopt;
    }
    return StatusDisplay{.primary = *message};
}

void InAppPlayerDriver::followStoreSeek(const QString& reason, const PlayerState& state)
{
    // A seek the store made itself (a restored song opened where it stood)
    // moves the shown position as a seek of the user's does; one the display
    // already shows is not shown twice. A reading of the song's start may
    // still wait to be shown: it lands with the new position, not its own.
    if (reason != QLatin1String("seek") || state.url != display().upcoming().url) {
        return;
    }
    const auto elsewhere = [&state](const PlayerState& s) {
        return std::abs(state.position - s.position) > kSeekShownWithin;
    };
    if (elsewhere(display().upcoming())) {
        PlayerState moved = display().upcoming();
        moved.position = state.position;
        display().showInPlaceOfReading(moved);
    }
    if (elsewhere(host().displayState())) {
        display().showPosition(state.position);
    }
}

void InAppPlayerDriver::consider(PlayerState state)
{
    state = state.withFiniteTimes();
    if (!state.track.trimmed().isEmpty()) {
        // A song that has not sounded yet (it may never) does not replace
        // the last one a relaunch restores.
        if (player_.shownSongHasPlayed()) {
            cache_ = state;
            writeCache(false);
        }
    } else if (cache_) {
        Support::borrowFromCache(state, *cache_,
                                 traits_.borrowsWebArtwork ? Support::CachedArt::webAddress
                                                           : Support::CachedArt::localPath);
    }
    const QString sig = signature(state);
    const PlayerState& shown = host().displayState();
    if (lastSignature_ == sig && state.pending == shown.pending && !Support::tellsANewLength(state, shown)
        && !publishesAnyway(state, shown)) {
        return;
    }
    lastSignature_ = sig;
    host().logPoll(traits_.name + QStringLiteral(": ") + state.state + QLatin1Char(' ') + state.track
                   + QStringLiteral(" — ") + state.artist);
    display().publish(state);
}

void InAppPlayerDriver::setCache(std::optional<PlayerState> cache)
{
    cache_ = std::move(cache);
    if (cache_) {
        player_.restoreSong(*cache_);
    }
}

void InAppPlayerDriver::writeCache(bool whole)
{
    if (std::optional<QByteArray> bytes = PlayerStateFile::encode(*cache_)) {
        host().writeStateFile(traits_.cacheFileName, *bytes, whole ? QByteArray() : PlayerStateFile::key(*cache_));
    }
}

void InAppPlayerDriver::saveStateFiles()
{
    if (cache_) {
        writeCache(true);
    }
}

void InAppPlayerDriver::refreshAfterRepeatLoop()
{
    host().after(Clock::Duration(0), [this] { read(); });
}

void InAppPlayerDriver::handle(PlayerAction action)
{
    PlayerState pending = host().displayState();
    pending.pending = true;
    display().show(pending);
    switch (action) {
    case PlayerAction::prev:
        player_.previous();
        break;
    case PlayerAction::toggle:
        player_.togglePlayPause();
        break;
    case PlayerAction::next:
        player_.next();
        break;
    case PlayerAction::resume:
        player_.resume();
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    host().run([this](std::stop_token token) {
        return Support::followUpPolls(host(), token, [this] { read(); });
    });
}

void InAppPlayerDriver::seek(double seconds)
{
    display().showPosition(seconds);
    player_.seek(seconds);
}

void InAppPlayerDriver::leave(PlaybackSource)
{
    lastSignature_.reset();
    if (player_.isPlaying()) {
        player_.pause();
        player_.publishStateChange(QStringLiteral("pause"));
    }
}

std::optional<LyricsTrackContext> InAppPlayerDriver::lyricsContext(const PlayerState& shown, qint64) const
{
    // The song is the one shown. The store names its next track at once,
    // while the shown state (title, position) follows a publish later; a
    // context that took the store's track with the shown title and position
    // would start the next song's lyrics at the previous song's position.
    const QString address = shown.url.trimmed();
    const QString& prefix = traits_.trackAddressPrefix;
    const std::optional<QString> trackId = !prefix.isEmpty() && address.startsWith(prefix)
                                               ? std::optional(address.mid(prefix.size()))
                                               : player_.activeTrackId();
    return LyricsContextPolicy::displayContext(traits_.lyricsSource, shown, trackId);
}

} // namespace larkspin

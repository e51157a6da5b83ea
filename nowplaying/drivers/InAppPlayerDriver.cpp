#include "nowplaying/drivers/InAppPlayerDriver.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/PollIntervalPolicy.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"

namespace larkspin {

namespace Support = InAppPlayerSupport;

InAppPlayerDriver::InAppPlayerDriver(Traits traits) : traits_(std::move(traits)) {}

InAppPlayerDriver::~InAppPlayerDriver()
{
    QObject::disconnect(pushed_);
}

QCoro::Task<void> InAppPlayerDriver::poll()
{
    read();
    co_return;
}

double InAppPlayerDriver::pollInterval(const PlayerState& shown, bool lyricsActive) const
{
    return PollIntervalPolicy::interval(source(), shown, lyricsActive, false);
}

void InAppPlayerDriver::read()
{
    if (!host().isSelected()) {
        return;
    }
    consider(readPlayer());
}

void InAppPlayerDriver::onPushed(const QVariantMap& userInfo, const PlayerState& state)
{
    if (!host().isSelected()) {
        return;
    }
    host().log(traits_.name + QStringLiteral(" push update reason=")
                   + Support::reasonText(userInfo, traits_.unnamedReason),
               traits_.name);
    consider(state);
}

void InAppPlayerDriver::consider(PlayerState state)
{
    state = state.withFiniteTimes();
    if (!state.track.trimmed().isEmpty()) {
        cache_ = state;
        if (std::optional<QByteArray> bytes = PlayerStateFile::encode(state)) {
            host().writeStateFile(traits_.cacheFileName, *bytes);
        }
    } else if (cache_) {
        Support::borrowFromCache(state, *cache_,
                                 traits_.borrowsWebArtwork ? Support::CachedArt::webAddress
                                                           : Support::CachedArt::localPath);
    }
    const QString sig = signature(state);
    const PlayerState& shown = host().displayState();
    if (lastSignature_ == sig && state.pending == shown.pending && !publishesAnyway(state, shown)) {
        return;
    }
    lastSignature_ = sig;
    host().logPoll(traits_.name + QStringLiteral(": ") + state.state + QLatin1Char(' ') + state.track
                   + QStringLiteral(" — ") + state.artist);
    host().publish(state);
}

void InAppPlayerDriver::refreshAfterRepeatLoop()
{
    host().after(Clock::Duration(0), [this] { read(); });
}

void InAppPlayerDriver::handle(PlayerAction action)
{
    PlayerState pending = host().displayState();
    pending.pending = true;
    host().show(pending);
    runCommand(action);
    host().run([this](std::stop_token token) {
        return Support::followUpPolls(host(), token, [this] { read(); });
    });
}

void InAppPlayerDriver::seek(double seconds)
{
    host().showPosition(seconds);
    seekPlayer(seconds);
}

void InAppPlayerDriver::leave(PlaybackSource)
{
    lastSignature_.reset();
    if (playerIsPlaying()) {
        pausePlayer();
    }
}

} // namespace larkspin

#include "nowplaying/drivers/SubsonicDriver.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/AppNotifications.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include <QStringList>

namespace larkspin {

namespace Support = InAppPlayerSupport;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

SubsonicDriver::SubsonicDriver(SubsonicPlayback& player, AppNotifications& notifications)
    : InAppPlayerDriver({QStringLiteral("subsonic"), QStringLiteral("unknown"), true, QLatin1String(cacheFileName)})
    , player_(player)
{
    setPushConnection(QObject::connect(&notifications, &AppNotifications::subsonicStateChanged, &notifications,
                                       [this](QObject*, const QVariantMap& userInfo, const PlayerState& state) {
                                           onPushed(userInfo, state);
                                       }));
}

QString SubsonicDriver::signature(const PlayerState& s) const
{
    return QStringList{QStringLiteral("subsonic"), s.state, s.track, s.artist, s.album, s.url, s.artURL,
                       s.refreshURL, flag(s.pending), flag(s.metaLoading)}
        .join(QLatin1Char('|'));
}

void SubsonicDriver::loadStateFiles()
{
    host().loadStateFile(QLatin1String(cacheFileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<PlayerState> state = PlayerStateFile::decode(bytes);
        if (!state) {
            return {};
        }
        return [this, state = *state] { setCache(state); };
    });
}

PlayerState SubsonicDriver::readPlayer() const
{
    return player_.snapshotPlayerState();
}

void SubsonicDriver::runCommand(PlayerAction action)
{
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
        player_.scheduleHealthCheck(QStringLiteral("resume"), false);
        if (player_.currentItemFailed()) {
            player_.playCurrentTrack(std::nullopt);
        } else {
            player_.play();
            player_.publishStateChange(QStringLiteral("resume"));
        }
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
}

bool SubsonicDriver::playerIsPlaying() const
{
    return player_.isPlaying();
}

void SubsonicDriver::pausePlayer()
{
    player_.pause();
    player_.publishStateChange(QStringLiteral("pause"));
}

void SubsonicDriver::seekPlayer(double seconds)
{
    player_.seek(seconds);
}

void SubsonicDriver::enter(PlaybackSource)
{
    forgetLastReading();
    PlayerState state = player_.snapshotPlayerState().withFiniteTimes();
    if (state.track.trimmed().isEmpty() && cache()) {
        Support::restoreTextsFromCache(state, *cache());
        if (state.artURL.isEmpty()) {
            state.artURL = cache()->artURL;
            state.appleURL = cache()->appleURL;
        }
    }
    if (state.artURL.isEmpty() && state.artPath.isEmpty()) {
        state.artPath = QLatin1String(DriverHost::artworkClearMarker);
    }
    Support::settleRestoredState(state);
    host().show(state);
    player_.scheduleHealthCheck(QStringLiteral("source-switch"), true);
}

std::optional<LyricsTrackContext> SubsonicDriver::lyricsContext(const PlayerState& shown, qint64 nowMs) const
{
    return LyricsContextPolicy::lyricsTrackContext(source(), shown, player_.activeTrackId(), std::nullopt, nowMs,
                                                   YouTubeURLPolicy::kMusicHost);
}

} // namespace larkspin

#include "nowplaying/drivers/LocalFilesDriver.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/AppNotifications.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"
#include "sources/localfiles/LocalFilesPlayback.h"

#include <QFileInfo>
#include <QStringList>

namespace larkspin {

namespace Support = InAppPlayerSupport;

LocalFilesDriver::LocalFilesDriver(LocalFilesPlayback& player, AppNotifications& notifications)
    : InAppPlayerDriver({QStringLiteral("localfiles"), QString(), false, QLatin1String(cacheFileName)})
    , player_(player)
{
    setPushConnection(QObject::connect(&notifications, &AppNotifications::localFilesStateChanged, &notifications,
                                       [this](QObject*, const QVariantMap& userInfo, const PlayerState& state) {
                                           onPushed(userInfo, state);
                                       }));
}

QString LocalFilesDriver::signature(const PlayerState& s) const
{
    return QStringList{QStringLiteral("localfiles"), s.state, s.track, s.artist, s.album, s.url, s.artPath,
                       s.refreshURL, s.pending ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QLatin1Char('|'));
}

PlayerState LocalFilesDriver::readPlayer() const
{
    return player_.snapshotPlayerState();
}

void LocalFilesDriver::runCommand(PlayerAction action)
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
        player_.resume();
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
}

bool LocalFilesDriver::playerIsPlaying() const
{
    return player_.isPlaying();
}

void LocalFilesDriver::pausePlayer()
{
    player_.pause();
    player_.publishStateChange(QStringLiteral("pause"));
}

void LocalFilesDriver::seekPlayer(double seconds)
{
    player_.seek(seconds);
}

void LocalFilesDriver::enter(PlaybackSource)
{
    forgetLastReading();
    if (!cache() && !cacheFileRead_) {
        // Read once, on demand: the file is small and the user is waiting
        // for this very state.
        cacheFileRead_ = true;
        setCache(host().readStateFileNow(QLatin1String(cacheFileName)));
    }
    PlayerState state = player_.snapshotPlayerState().withFiniteTimes();
    if (state.track.trimmed().isEmpty() && cache()) {
        Support::restoreTextsFromCache(state, *cache());
        if (state.artPath.isEmpty()) {
            state.artPath = cache()->artPath;
        }
    }
    if (state.artPath.isEmpty() || !QFileInfo::exists(state.artPath)) {
        state.artPath = QLatin1String(DriverHost::artworkClearMarker);
    }
    Support::settleRestoredState(state);
    host().show(state);
}

std::optional<LyricsTrackContext> LocalFilesDriver::lyricsContext(const PlayerState& shown, qint64 nowMs) const
{
    return LyricsContextPolicy::lyricsTrackContext(source(), shown, player_.activeTrackId(), std::nullopt, nowMs,
                                                   YouTubeURLPolicy::kMusicHost);
}

} // namespace larkspin

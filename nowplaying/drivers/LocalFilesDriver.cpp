#include "nowplaying/drivers/LocalFilesDriver.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/TrackKeyPolicy.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"
#include "playback/InAppPlayback.h"

#include <QFileInfo>
#include <QStringList>

namespace larkspin {

namespace Support = InAppPlayerSupport;

LocalFilesDriver::LocalFilesDriver(InAppPlayback& player)
    : InAppPlayerDriver(player, {QStringLiteral("localfiles"), QString(), false, QLatin1String(cacheFileName),
                                  LyricsSource::localFiles, QStringLiteral("localfile:")})
{
}

QString LocalFilesDriver::signature(const PlayerState& s) const
{
    return QStringList{QStringLiteral("localfiles"), s.state, s.track, s.artist, s.album, s.url, s.artPath,
                       s.refreshURL, s.pending ? QStringLiteral("1") : QStringLiteral("0"), QString::number(s.rate)}
        .join(QLatin1Char('|'));
}

std::optional<QString> LocalFilesDriver::playLogKey(const PlayerState& shown) const
{
    const QString address = shown.url.trimmed();
    if (address.startsWith(u"localfile:")) {
        return address.toLower();
    }
    // The raw title, bracketed parts and all: local tags are already clean.
    return TrackKeyPolicy::metadataKey(shown, u"localfilemeta:", TrackKeyPolicy::Title::raw);
}

void LocalFilesDriver::readCacheFileOnce()
{
    if (!cache() && !cacheFileRead_) {
        // Read once, on demand: the file is small and the user is waiting
        // for this very state.
        cacheFileRead_ = true;
        setCache(host().readStateFileNow(QLatin1String(cacheFileName)));
    }
}

void LocalFilesDriver::loadStateFiles()
{
    // Shown from the launch on: the last song is wanted now, as a switch to
    // the source would want it.
    if (host().isSelected()) {
        readCacheFileOnce();
    }
}

void LocalFilesDriver::enter(PlaybackSource)
{
    forgetLastReading();
    readCacheFileOnce();
    PlayerState state = player().snapshotPlayerState().withFiniteTimes();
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
    display().show(state);
    player().sourceSelected();
}

} // namespace larkspin

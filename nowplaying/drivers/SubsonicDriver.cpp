/*
 * Supplies the in-app player driver with what is particular to Subsonic: its identifiers, change
 * signature, play log keys and cache file. On entry the player's snapshot comes first, and cached
 * texts are used only if it names no track.
 */
#include "nowplaying/drivers/SubsonicDriver.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/PlayerStateFile.h"
#include "nowplaying/TrackKeyPolicy.h"
#include "nowplaying/drivers/InAppPlayerSupport.h"
#include "playback/InAppPlayback.h"

#include <QStringList>

namespace larkspin {

namespace Support = InAppPlayerSupport;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

SubsonicDriver::SubsonicDriver(InAppPlayback& player)
    : InAppPlayerDriver(player,
                        {QStringLiteral("subsonic"), QStringLiteral("unknown"), true, QLatin1String(cacheFileName),
                         LyricsSource::subsonic, QStringLiteral("subsonic:")})
{
}

// Position is left out, so playback moving on is no change by itself.
QString SubsonicDriver::signature(const PlayerState& s) const
{
    return QStringList{QStringLiteral("subsonic"), s.state, s.track, s.artist, s.album, s.url, s.artURL,
                       s.refreshURL, flag(s.pending), flag(s.metaLoading), QString::number(s.rate)}
        .join(QLatin1Char('|'));
}

std::optional<QString> SubsonicDriver::playLogKey(const PlayerState& shown) const
{
    const QString address = shown.url.trimmed().toLower();
    // "navidrome:" is the older form of the same address.
    if (address.startsWith(u"subsonic:") || address.startsWith(u"navidrome:")) {
        return address;
    }
    return TrackKeyPolicy::metadataKey(shown, u"subsonicmeta:", TrackKeyPolicy::Title::cleaned);
}

void SubsonicDriver::loadStateFiles()
{
    // This step only decodes. The function it returns sets the cache later, and an empty one is
    // returned for bytes that don't decode.
    host().loadStateFile(QLatin1String(cacheFileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<PlayerState> state = PlayerStateFile::decode(bytes);
        if (!state) {
            return {};
        }
        return [this, state = *state] { setCache(state); };
    });
}

void SubsonicDriver::enter(PlaybackSource)
{
    forgetLastReading();
    PlayerState state = player().snapshotPlayerState().withFiniteTimes();
    if (state.track.trimmed().isEmpty() && cache()) {
        Support::restoreTextsFromCache(state, *cache());
        // Cached artwork is considered only along with the cached texts, so a live track can't get
        // an older track's picture.
        if (state.artURL.isEmpty()) {
            state.artURL = cache()->artURL;
            state.appleURL = cache()->appleURL;
        }
    }
    if (state.artURL.isEmpty() && state.artPath.isEmpty()) {
        state.artPath = QLatin1String(DriverHost::artworkClearMarker);
    }
    Support::settleRestoredState(state);
    display().show(state);
    // Comes last, so anything the player reports in response lands on the restored state.
    player().sourceSelected();
}

} // namespace larkspin

#include "nowplaying/drivers/MusicDriver.h"

#include "core/Normalizer.h"
#include "nowplaying/DriverHost.h"
#include "nowplaying/LyricsContextPolicy.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/TrackKeyPolicy.h"

namespace larkspin {

PollIntervalPolicy::PollRow MusicDriver::pollRow() const
{
    return {.playing = 1.0, .paused = 2.0, .otherwise = 2.5, .syncing = 0.55};
}

double MusicDriver::pollInterval(const PlayerState& shown, bool lyricsActive) const
{
    return PollIntervalPolicy::interval(pollRow(), shown, lyricsActive, isSyncingAction_);
}

std::optional<QString> MusicDriver::playLogKey(const PlayerState& shown) const
{
    const QString id = Normalizer::extractMusicID(shown.url).value_or(QString()).trimmed().toLower();
    if (!id.isEmpty()) {
        return QStringLiteral("music:") + id;
    }
    if (std::optional<QString> stored = TrackKeyPolicy::storedKey(shown, u"music:")) {
        return stored;
    }
    return TrackKeyPolicy::metadataKey(shown, u"musicmeta:", TrackKeyPolicy::Title::cleaned);
}

std::optional<LyricsTrackContext> MusicDriver::lyricsContext(const PlayerState& shown, qint64) const
{
    return LyricsContextPolicy::displayContext(LyricsSource::appleMusic, shown, std::nullopt);
}

void MusicDriver::seek(double)
{
    host().log(QStringLiteral("seek dropped: no Music controller yet"), QStringLiteral("music"));
}

void MusicDriver::requestRepeatMode(RepeatModeState target)
{
    host().log(QStringLiteral("repeat change dropped: no Music controller yet; target=") + toString(target),
               QStringLiteral("music"));
}

std::optional<StatusDisplay> MusicDriver::deadButtonFeedback() const
{
    if (host().displayState().track.trimmed().isEmpty()) {
        return StatusDisplay{QStringLiteral("Nothing selected to play"), QStringLiteral("Pick a song, or play in Music"),
                             std::nullopt, false};
    }
    return std::nullopt;
}

void MusicDriver::loadStateFiles()
{
    host().loadStateFile(QLatin1String(MusicCache::fileName), [this](const QByteArray& bytes) -> std::function<void()> {
        std::optional<MusicCache> cache = MusicCache::fromStoredBytes(bytes);
        if (!cache) {
            return {};
        }
        return [this, cache = *cache] { cache_ = cache; };
    });
}

void MusicDriver::enter(PlaybackSource)
{
    // The display part needs only the cache; the hand-off from YouTube and
    // the automation prompt wait for the Music controller.
    PlayerState state = host().displayState();
    if (cache_ && !cache_->title.isEmpty()) {
        const QString persistentID = cache_->persistentID.value_or(QString());
        state.track = cache_->title;
        state.artist = cache_->artist;
        state.album = cache_->album;
        state.artURL = cache_->artURL;
        state.refreshURL =
            MusicIdentityPolicy::musicTrackKey(persistentID, cache_->title, cache_->artist, cache_->album, 0);
        if (!persistentID.isEmpty()) {
            state.url = QStringLiteral("music:") + persistentID;
        }
    } else {
        state.track.clear();
        state.artist.clear();
        state.album.clear();
        state.artURL.clear();
        state.url.clear();
        state.refreshURL.clear();
    }
    state.artPath = state.artURL.trimmed().isEmpty() ? QString(QLatin1String(DriverHost::artworkClearMarker))
                                                     : QString();
    state.state = QStringLiteral("idle");
    state.position = 0;
    state.duration = 0;
    state.pending = false;
    state.metaLoading = false;
    host().show(state);
}

std::optional<StatusDisplay> MusicDriver::statusLines() const
{
    return StatusLinesPolicy::musicLines(statusMessage(), host().displayState(), isSyncingAction_);
}

} // namespace larkspin

/*
 * Publishes the shown track to the system's now-playing information and fetches its artwork
 * separately. update() sends the texts and times at once, with the image only if it belongs to the
 * same artwork key; otherwise it starts a load, whose result comes back through artworkLoaded()
 * and leads to a second update. Two keys steer this: the one last settled and the one being
 * loaded.
 */
#include "nowplaying/SystemNowPlayingPublisher.h"

#include "nowplaying/DriverHost.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QUrl>

#include <cmath>

namespace larkspin {

SystemNowPlayingPublisher::SystemNowPlayingPublisher(SystemNowPlaying* target, ImageLoader loader,
                                                     const PlayerState& shown, QObject* parent)
    : QObject(parent), target_(target), loader_(std::move(loader)), shown_(shown)
{
}

void SystemNowPlayingPublisher::update(const PlayerState& state)
{
    if (!target_) {
        return;
    }
    SystemNowPlaying::Info info;
    info.title = state.track;
    info.artist = state.artist;
    info.album = state.album;
    info.elapsed = std::isfinite(state.position) ? state.position : 0;
    info.duration = std::isfinite(state.duration) ? state.duration : 0;
    info.speed = std::isfinite(state.rate) && state.rate > 0 ? state.rate : 1.0;
    // Speed and rate differ when not playing: a track paused at 1.25 has speed 1.25 and rate 0.
    info.rate = state.state == QLatin1String("playing") ? info.speed : 0.0;
    // An idle source still shows the song that played last (a queue that ran
    // out keeps its last title), but there is nothing to resume: a paused
    // status would promise one.
    info.stopped = state.state == QLatin1String("idle");
    const QString key = YouTubeURLPolicy::artworkKey(state);
    if (publishedArtwork_ && publishedArtworkKey_ == key) {
        info.artwork = publishedArtwork_;
        info.artworkReference = publishedArtworkReference_;
    }
    target_->setNowPlayingInfo(info);
    // Comes after publishing, so the texts never wait for an image and a loader that answers at
    // once still publishes last.
    if (publishedArtworkKey_ != key) {
        loadArtwork(state, key);
    }
}

void SystemNowPlayingPublisher::loadArtwork(const PlayerState& state, const QString& key)
{
    // The clear marker names no image.
    const QString artPath =
        state.artPath.trimmed() == QLatin1String(DriverHost::artworkClearMarker) ? QString() : state.artPath;
    QString remote = state.artURL;
    if (remote.isEmpty() && artPath.isEmpty()) {
        // The thumbnail is derived from the track's own address first, then from the tab's.
        remote = YouTubeURLPolicy::youtubeThumbnailURL(state.url).value_or(
            YouTubeURLPolicy::youtubeThumbnailURL(state.ytTabURL.value_or(QString())).value_or(QString()));
    }
    if (artPath.isEmpty() && remote.isEmpty()) {
        publishedArtwork_.reset();
        // Settling the key with no image keeps later updates of this track from coming back here.
        publishedArtworkKey_ = key;
        publishedArtworkReference_.clear();
        artworkLoadKey_.reset();
        return;
    }
    // Updates that arrive while this key is loading must not start a second load.
    if (artworkLoadKey_ == key) {
        return;
    }
    artworkLoadKey_ = key;
    QPointer<SystemNowPlayingPublisher> self(this);
    const QString reference = artPath.isEmpty() ? remote : artPath;
    loader_(artPath, remote, [self, key, reference](std::optional<QImage> image) {
        if (self) {
            self->artworkLoaded(key, reference, std::move(image));
        }
    });
}

void SystemNowPlayingPublisher::artworkLoaded(const QString& key, const QString& reference,
                                              std::optional<QImage> image)
{
    // The track changed during the load, so the image is dropped. The load key is cleared only if
    // it is still this one; a newer track's load stays marked.
    if (YouTubeURLPolicy::artworkKey(shown_) != key) {
        if (artworkLoadKey_ == key) {
            artworkLoadKey_.reset();
        }
        return;
    }
    // Settled on failure too, so a missing image is not requested again at every update.
    publishedArtworkKey_ = key;
    artworkLoadKey_.reset();
    if (image && !image->isNull()) {
        publishedArtwork_ = std::move(image);
        publishedArtworkReference_ = reference;
        // This does not loop: the key now matches, so update() attaches the image and starts no
        // load.
        update(shown_);
    } else {
        publishedArtwork_.reset();
        publishedArtworkReference_.clear();
    }
}

// Reads from disk only. A given path wins over the address, and an address that is not a local
// file gives none, as does a file that cannot be decoded.
std::optional<QImage> SystemNowPlayingPublisher::loadLocalImage(const QString& artPath, const QString& remoteURL)
{
    QString path = artPath;
    if (path.isEmpty()) {
        const QUrl url(remoteURL);
        path = url.isLocalFile() ? url.toLocalFile() : QString();
    }
    QImage image;
    if (!path.isEmpty()) {
        image.load(path);
    }
    return image.isNull() ? std::nullopt : std::optional<QImage>(image);
}

} // namespace larkspin

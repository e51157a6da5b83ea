/*
 * Finds the cover of the song that is playing, in three steps: a file already in the cache, then
 * one made from the song's file on the cover queue, then a catalogue look-up. Each later step runs
 * only when the one before found nothing. Answers can arrive after the song has changed, so they
 * are checked against the player's current track before they are shown.
 */
#include "sources/localfiles/LocalFilesStore.h"

#include "core/CachePaths.h"
#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalCoverArt.h"

namespace larkspin {

bool LocalFilesStore::isCurrent(const QString& trackId) const
{
    const std::optional<Track>& current = player_->currentTrack();
    return current && current->id == trackId;
}

void LocalFilesStore::showArtworkPath(const QString& path)
{
    // Starts from the artwork already shown, so its url and appleURL survive a change of path.
    InAppPlayerStore::Artwork artwork = player_->artwork();
    artwork.path = path;
    player_->showArtwork(artwork, QStringLiteral("artwork-resolved"));
}

void LocalFilesStore::resolveArtwork(const Track& track, const QString& filePath)
{
    const QString cachePath = LocalCoverArt::cacheFilePath(track.id);
    if (CachePaths::isUsableCachedFile(cachePath)) {
        showArtworkPath(cachePath);
        return;
    }
    // The cached case above leaves an earlier track's job running; isCurrent drops that result
    // later.
    coverTask_.replace([this, track, filePath, cachePath](std::stop_token stop) {
        return runArtwork(track, filePath, cachePath, std::move(stop));
    });
}

// The parameters are values because they must outlive the wait in the coroutine's own frame. The
// stop check comes first after the wait, before anything touches the store.
QCoro::Task<> LocalFilesStore::runArtwork(Track track, QString filePath, QString cachePath, std::stop_token stop)
{
    const LocalCoverArt::Outcome outcome =
        co_await coverQueue_->run([filePath, cachePath] { return LocalCoverArt::makeCover(filePath, cachePath); });
    if (stop.stop_requested()) {
        co_return; // another track's cover was asked for, or the store is gone
    }
    switch (outcome) {
    case LocalCoverArt::Outcome::Written:
        applyArtworkPath(track.id, cachePath);
        break;
    case LocalCoverArt::Outcome::NotFound:
        catalogueLookup(track);
        break;
    case LocalCoverArt::Outcome::EncodeFailed:
        break; // no cover, nothing to say
    case LocalCoverArt::Outcome::WriteFailed:
        // The cover exists only in memory we no longer hold; pointing the
        // player at a file that is not there would show nothing.
        log(QStringLiteral("localfiles: cover could not be cached"));
        break;
    }
}

void LocalFilesStore::applyArtworkPath(const QString& trackId, const QString& path)
{
    if (!isCurrent(trackId)) {
        return; // a late result for a track that is no longer playing
    }
    showArtworkPath(path);
}

void LocalFilesStore::catalogueLookup(const Track& track)
{
    if (!isCurrent(track.id)) {
        return;
    }
    const QString trackId = track.id;
    const auto apply = [self = QPointer<LocalFilesStore>(this), trackId](std::optional<CatalogueArtwork> found) {
        if (!self) {
            return;
        }
        // An answer with an empty artworkURL counts as a miss, whatever its appleURL holds.
        const bool hasCover = found && !found->artworkURL.isEmpty();
        // Noted before the isCurrent check: whether the catalogue has a cover holds for the track
        // even when another song plays by now.
        if (hasCover) {
            self->catalogueMisses_.noteFound(trackId);
        } else {
            self->catalogueMisses_.noteMiss(trackId);
        }
        if (!self->isCurrent(trackId)) {
            return;
        }
        if (hasCover) {
            InAppPlayerStore::Artwork artwork = self->player_->artwork();
            artwork.url = found->artworkURL;
            artwork.appleURL = found->appleURL;
            self->log(QStringLiteral("localfiles: cover from catalogue"));
            self->player_->showArtwork(artwork, QStringLiteral("artwork-resolved"));
        } else {
            self->player_->publishStateChange(QStringLiteral("artwork-missing"));
        }
    };
    // With no catalogue the same handler runs at once, so the miss is noted and "artwork-missing"
    // is published.
    if (!deps_.catalogueLookup) {
        apply(std::nullopt);
        return;
    }
    // By the policy's pause the third miss in a row waits 4 minutes, and the twelfth a day, as
    // 2048 minutes exceed the cap of 1440. Playing the song during the wait adds no miss.
    if (catalogueMisses_.isWaiting(trackId)) {
        player_->publishStateChange(QStringLiteral("artwork-missing"));
        return;
    }
    CatalogueQuery query;
    query.title = track.title;
    if (!track.artist.isEmpty()) {
        query.artist = track.artist;
    }
    query.preferredKey = QStringLiteral("localfile-catalogue-") + track.id;
    deps_.catalogueLookup(query, apply);
}

} // namespace larkspin

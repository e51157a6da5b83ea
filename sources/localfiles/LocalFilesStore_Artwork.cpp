#include "sources/localfiles/LocalFilesStore.h"

#include "core/CachePaths.h"
#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalCoverArt.h"

namespace larkspin {

void LocalFilesStore::resolveArtwork(const Track& track, const QString& filePath)
{
    const QString cachePath = LocalCoverArt::cacheFilePath(track.id);
    if (CachePaths::isUsableCachedFile(cachePath)) {
        currentArtPath_ = cachePath;
        publishStateChange(QStringLiteral("artwork-resolved"));
        return;
    }
    coverTask_.replace([this, track, filePath, cachePath](std::stop_token stop) {
        return runArtwork(track, filePath, cachePath, std::move(stop));
    });
}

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
    if (!currentTrack_ || currentTrack_->id != trackId) {
        return; // a late result for a track that is no longer playing
    }
    currentArtPath_ = path;
    publishStateChange(QStringLiteral("artwork-resolved"));
}

void LocalFilesStore::catalogueLookup(const Track& track)
{
    if (!currentTrack_ || currentTrack_->id != track.id) {
        return;
    }
    const QString trackId = track.id;
    const auto apply = [self = QPointer<LocalFilesStore>(this), trackId](std::optional<CatalogueArtwork> found) {
        if (!self) {
            return;
        }
        const bool hasCover = found && !found->artworkURL.isEmpty();
        if (hasCover) {
            self->catalogueMisses_.noteFound(trackId);
        } else {
            self->catalogueMisses_.noteMiss(trackId);
        }
        if (!self->currentTrack_ || self->currentTrack_->id != trackId) {
            return;
        }
        if (hasCover) {
            self->currentArtURL_ = found->artworkURL;
            self->currentAppleURL_ = found->appleURL;
            self->log(QStringLiteral("localfiles: cover from catalogue"));
            self->publishStateChange(QStringLiteral("artwork-resolved"));
        } else {
            self->publishStateChange(QStringLiteral("artwork-missing"));
        }
    };
    if (!deps_.catalogueLookup) {
        apply(std::nullopt);
        return;
    }
    if (catalogueMisses_.isWaiting(trackId)) {
        publishStateChange(QStringLiteral("artwork-missing"));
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

/*
 * Finds a picture for a song and hands it to the player, without holding up playback. The server's
 * own cover is tried first, from the disk cache and then over the network; the catalogue lookup
 * follows when that gives nothing. Each search carries the song generation it began with, so a
 * late answer cannot change the picture of a newer song. Every await is followed by a check of the
 * lifetime token before the store is touched again.
 */
#include "sources/subsonic/SubsonicStore.h"

#include "core/AppConfig.h"
#include "core/CachePaths.h"
#include "core/StoredDocument.h"
#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicArtworkPolicy.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin {

namespace AP = SubsonicArtworkPolicy;

// Gives the address of a local file holding the cover, never a server address. A usable cached
// file answers without a request; otherwise the cover is downloaded, checked and written first.
// Every failure comes back as nullopt, with the details only in the log.
QCoro::Task<std::optional<QString>> SubsonicStore::resolveCoverArtURL(QString coverArtId)
{
    // Ids whose cover turned out to be the server's default picture are remembered, so they cost
    // neither a disk read nor a request again.
    if (coverArtId.isEmpty() || knownDefaultCoverArtIDs_.contains(coverArtId)) {
        co_return std::nullopt;
    }
    const std::optional<QUrl> server = connection_->normalizedServerURL();
    if (!server) {
        co_return std::nullopt;
    }
    const QString folder = QDir(AppConfig::cacheDir()).filePath(AP::cacheFolderName);
    const QString path = QDir(folder).filePath(AP::cacheFileName(*server, coverArtId));
    const QString address = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // A cached file that cannot be read does not end the search: control falls through to the
    // download, which writes the cover again.
    if (CachePaths::isUsableCachedFile(path)) {
        // Never more than a reply could have brought.
        const Result<QByteArray> cached = StoredDocument::read(path, SubsonicClient::maxResponseBytes);
        if (cached && AP::isLikelyDefaultSubsonicCoverArt(*cached)) {
            knownDefaultCoverArtIDs_.insert(coverArtId);
            QFile::remove(path);
            connection_->log(QStringLiteral("subsonic: ignored cached default cover art"));
            co_return std::nullopt;
        }
        if (cached) {
            co_return address;
        }
    }
    // A link, a FIFO, a folder or an oversized file in the cover's place is
    // not ours: it goes aside, so the fresh cover is never written through it.
    if (const QFileInfo there(path); there.isSymLink() || (there.exists() && !there.isFile())
                                     || there.size() > SubsonicClient::maxResponseBytes) {
        const Result<QString> moved =
            StoredDocument::keepAside(path, QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC));
        connection_->log(moved ? QStringLiteral("subsonic: unusable cached cover art kept aside as %1")
                                     .arg(QFileInfo(*moved).fileName())
                               : QStringLiteral("subsonic: cover art failed ") + moved.error().message);
        // With the obstacle still in place the write below would land on it, so the search ends
        // here.
        if (!moved) {
            co_return std::nullopt;
        }
    }
    if (!StoredDocument::makeFolder(folder)) {
        connection_->log(
            QStringLiteral("subsonic: cover art failed err=QFileDevice:%1").arg(int(QFileDevice::OpenError)));
        co_return std::nullopt;
    }
    // Copied before the await because the store may be destroyed during it, and lifetime_ could
    // then no longer be read through this.
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<QByteArray> data = co_await connection_->client().getCoverArt(coverArtId, AP::coverSize);
    if (lifetime.stop_requested()) {
        co_return std::nullopt;
    }
    if (!data) {
        connection_->log(QStringLiteral("subsonic: cover art failed ") + data.error().logSuffix());
        co_return std::nullopt;
    }
    if (!AP::looksLikeImage(*data)) {
        // An error document in place of the picture is never cached.
        connection_->log(QStringLiteral("subsonic: cover art failed err=SubsonicClientError:%1")
                .arg(int(SubsonicClientError::Kind::decodingFailed)));
        co_return std::nullopt;
    }
    if (AP::isLikelyDefaultSubsonicCoverArt(*data)) {
        knownDefaultCoverArtIDs_.insert(coverArtId);
        connection_->log(QStringLiteral("subsonic: ignored default cover art"));
        co_return std::nullopt;
    }
    // The result is a file address, so a cover that arrived but could not be saved counts as not
    // found.
    if (const Result<void> written = StoredDocument::write(path, *data); !written) {
        connection_->log(QStringLiteral("subsonic: cover art failed err=%1").arg(written.error().message));
        co_return std::nullopt;
    }
    co_return address;
}

// Asks the catalogue lookup given at construction. A blank title or a missing lookup ends it at
// once, while a blank artist is passed on as absent rather than as an empty string.
QCoro::Task<std::optional<ArtworkResult>> SubsonicStore::resolveFallbackArtworkResult(QString title, QString artist,
                                                                                     QString album, QString trackID)
{
    const QString t = title.trimmed();
    const QString a = artist.trimmed();
    if (t.isEmpty() || !fallbackArtwork_) {
        co_return std::nullopt;
    }
    const QString key = AP::fallbackKey(trackID, a, t, album);
    const std::stop_token lifetime = lifetime_.get_token();
    std::optional<ArtworkResult> result =
        co_await fallbackArtwork_(t, a.isEmpty() ? std::nullopt : std::optional<QString>(a), key);
    if (lifetime.stop_requested()) {
        co_return std::nullopt;
    }
    if (result) {
        connection_->log(QStringLiteral("subsonic: cover art fallback hit (itunes)"));
    }
    co_return result;
}

void SubsonicStore::applyArtwork(quint64 generation, const QString& artURL, const QString& appleURL,
                                 const QString& reason)
{
    // A search begun at generation 7 is dropped here once another song has raised the counter to
    // 8.
    if (generation != songGeneration_) {
        return; // the user has moved on to another song
    }
    player_->showArtwork({QString(), artURL, appleURL}, reason);
}

// Runs the whole search as a coroutine that nobody waits for. songStart is true for a chosen song
// and false for one reached without a gap; it affects only the reason published and the log.
void SubsonicStore::startArtworkStep(const Track& track, bool songStart)
{
    const QString reference = coverMarker(track);
    // The lambda captures nothing and takes everything as parameters. Captures would live in the
    // temporary lambda object, which is gone after this statement, whereas parameters are copied
    // into the coroutine's frame and last across its awaits.
    [](SubsonicStore* self, std::stop_token lifetime, quint64 generation, Track track, QString reference,
       bool songStart) -> QCoro::Task<> {
        // Read before the first await, since afterwards the player may be on another song.
        const QString album = self->player_->currentAlbum().trimmed();
        const QString title = track.title.trimmed();
        bool resolved = false;
        if (!title.isEmpty()) {
            if (const std::optional<QString> coverId = AP::parseCoverMarker(reference)) {
                const std::optional<QString> url = co_await self->resolveCoverArtURL(*coverId);
                // nullopt can also mean that the store was destroyed during the await, so the
                // token must be asked before self is used.
                if (lifetime.stop_requested()) {
                    co_return;
                }
                if (url) {
                    self->applyArtwork(generation, *url, QString(), QStringLiteral("artwork-resolved"));
                    co_return;
                }
            }
            // Reached when the song has no readable cover marker, or when its cover could not be
            // had or was the default picture.
            const std::optional<ArtworkResult> result = co_await self->resolveFallbackArtworkResult(
                title, track.artist.trimmed(), album, track.id.trimmed());
            if (lifetime.stop_requested()) {
                co_return;
            }
            if (result) {
                const bool itunes = songStart && !result->appleURL.isEmpty();
                self->applyArtwork(generation, result->artworkURL, result->appleURL,
                                   itunes ? QStringLiteral("artwork-itunes") : QStringLiteral("artwork-resolved"));
                resolved = true;
            }
        }
        // Without the generation check, a search overtaken by a new song would report that song's
        // artwork as missing while its own search is still running.
        if (!resolved && generation == self->songGeneration_) {
            if (songStart) {
                self->connection_->log(QStringLiteral("subsonic: artwork unresolved"));
            }
            self->player_->publishStateChange(QStringLiteral("artwork-missing"));
        }
    }(this, lifetime_.get_token(), songGeneration_, track, reference, songStart);
}

void SubsonicStore::resolveArtworkForCurrentTrack(const Track& track)
{
    startArtworkStep(track, false);
}

} // namespace larkspin

/*
 * Loads cover images for display and stores remote ones on disk. loadImage first has a bare
 * reference turned into an address, then tries the decoded images in memory, the file path, and
 * last the URL, which is read from disk or fetched. cacheArtwork fetches an image unless its key
 * already has a usable file, and answers the remote link when it cannot store one. Both check
 * after a network wait that the service still exists before using its state.
 */
#include "logging/LogService.h"
#include "artwork/ArtworkImageDecoding.h"
#include "artwork/ArtworkServicePrivate.h"
#include "core/CachePaths.h"
#include "core/StoredDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace larkspin {

namespace {
constexpr auto kDownloadLimit = std::chrono::milliseconds(4000);
// Decimal megabytes: 20,000,000 bytes, a little less than 20 MiB (20,971,520).
constexpr qint64 kMaxImageBytes = 20LL * 1000 * 1000;
} // namespace

ArtworkHttp::Limits ArtworkService::Private::downloadLimits() const
{
    return ArtworkHttp::Limits{kDownloadLimit, kMaxImageBytes, options.endpoints.plainHttpHosts};
}

void ArtworkService::addReferenceResolver(ReferenceResolver resolver)
{
    d->referenceResolvers.push_back(std::move(resolver));
}

QCoro::Task<std::optional<QImage>> ArtworkService::loadImage(QString artPath, QString artURL)
{
    d->scheduleCleanupIfNeeded(this);
    if (!d->referenceResolvers.empty() && !artURL.isEmpty() && !artURL.contains(QLatin1String("://"))) {
        const QPointer<ArtworkService> self(this);
        // Copied: more resolvers may be added while this load waits.
        const std::vector<ReferenceResolver> resolvers = d->referenceResolvers;
        std::optional<QString> address;
        for (const ReferenceResolver& resolve : resolvers) {
            address = co_await resolve(artURL);
            if (!self) {
                co_return std::nullopt;
            }
            if (address && !address->contains(QLatin1String("://"))) {
                address.reset(); // a reference never resolves to another one
            }
            if (address) {
                break;
            }
        }
        // An unanswered reference still leaves the path to try; artURL is then emptied so that the
        // bare reference is not fetched as a link.
        if (!address && artPath.isEmpty()) {
            co_return std::nullopt;
        }
        artURL = address.value_or(QString());
    }
    if (!artPath.isEmpty()) {
        if (auto image = d->images.image(artPath)) {
            co_return image;
        }
    }
    if (!artURL.isEmpty()) {
        if (auto image = d->images.image(artURL)) {
            co_return image;
        }
    }
    if (CachePaths::isDeadLocalArtworkReference(artPath) || CachePaths::isDeadLocalArtworkReference(artURL)) {
        CachePaths::ensureCacheDirectories();
        LogService::shared().log(QStringLiteral("artwork load: cached file missing, falling back"),
                                 QStringLiteral("artwork"));
    }
    if (!artPath.isEmpty() && CachePaths::isUsableCachedFile(artPath)) {
        // A file that does not decode is not the end: control goes on to the URL.
        if (auto image = ArtworkImageDecoding::decodeFile(artPath)) {
            d->images.insert(artPath, *image);
            co_return image;
        }
    }
    // A file URL is settled here, found or not, and does not reach the network.
    if (artURL.startsWith(QLatin1String("file://"))) {
        const QUrl url(artURL, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !CachePaths::isUsableCachedFile(url.toLocalFile())) {
            co_return std::nullopt;
        }
        auto image = ArtworkImageDecoding::decodeFile(url.toLocalFile());
        if (image) {
            d->images.insert(artURL, *image);
        }
        co_return image;
    }
    const QUrl url(artURL, QUrl::StrictMode);
    if (artURL.isEmpty() || !url.isValid()) {
        co_return std::nullopt;
    }
    QPointer<ArtworkService> self(this);
    const auto reply = co_await ArtworkHttp::get(d->network, d->clock, QNetworkRequest(url),
                                                 d->downloadLimits(), d->stop.get_token());
    if (!self || !reply) {
        co_return std::nullopt;
    }
    // Only the decoding decides; an error page that is a picture still shows.
    auto image = ArtworkImageDecoding::decode(reply->body);
    if (image) {
        // Keyed by the resolved address, so a later load finds it in memory, though a reference is
        // resolved again first.
        d->images.insert(artURL, *image);
    }
    co_return image;
}

QCoro::Task<QString> ArtworkService::cacheRemoteArtwork(QString remoteURL, QString key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        co_return remoteURL;
    }
    d->scheduleCleanupIfNeeded(this);
    co_return co_await d->cacheArtwork(QPointer<ArtworkService>(this), remoteURL, trimmed);
}

QCoro::Task<QString> ArtworkService::Private::cacheArtwork(QPointer<ArtworkService> self,
                                                           QString remoteURL, QString key)
{
    const QUrl url(remoteURL, QUrl::StrictMode);
    if (remoteURL.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        co_return remoteURL;
    }
    (void)StoredDocument::makeFolder(artDir());
    const QString target = imagePathFor(key);
    // A usable file answers for its key whatever the link says, so a changed cover needs a new
    // key.
    if (CachePaths::isUsableCachedFile(target)) {
        co_return fileUrl(target);
    }
    // Only a regular file may be replaced; a link or a folder in its place is
    // left alone and the image is not stored.
    const QFileInfo existing(target);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        co_return remoteURL;
    }
    // What stands here is a regular file that failed the check above. It goes before the download,
    // so a failed fetch leaves no file behind.
    if (existing.exists()) {
        QFile::remove(target);
    }
    const auto reply = co_await ArtworkHttp::get(network, clock, QNetworkRequest(url),
                                                 downloadLimits(), stop.get_token());
    // Stricter than loadImage, because this result is kept: a picture sent with status 404 is
    // shown there but not stored here.
    if (!self || !reply || reply->status < 200 || reply->status > 299) {
        co_return remoteURL;
    }
    // Decoding only tests the body; the received bytes are what gets written, so a file named
    // ".jpg" may hold another format.
    if (!ArtworkImageDecoding::decode(reply->body)) {
        co_return remoteURL;
    }
    // The place may have changed during the download, and QFileInfo caches what it has read, so a
    // new one looks again.
    const QFileInfo now(target);
    if (now.isSymLink() || (now.exists() && !now.isFile())) {
        co_return remoteURL;
    }
    if (!StoredDocument::write(target, reply->body)) {
        co_return remoteURL;
    }
    co_return fileUrl(target);
}

} // namespace larkspin

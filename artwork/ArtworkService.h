#pragma once

#include "artwork/ArtworkCacheEntry.h"
#include "artwork/ArtworkEndpoints.h"
#include "artwork/ArtworkResult.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace larkspin {

class Clock;
class ArtworkImageCache;

// The one artwork resolver and cache: memory cache, disk records in the
// caches folder ("art" and "meta"), one lookup per key at a time through the
// iTunes Search API and, as a fall-back, MusicBrainz with the Cover Art
// Archive. Lives on the main thread; owned by the application delegate.
class ArtworkService : public QObject {
    Q_OBJECT

public:
    struct Options {
        ArtworkEndpoints endpoints;
        // Where the time of the last clean-up is kept; empty: the
        // application's default settings.
        QString settingsPath;
        // Budget of decoded images kept in memory, in bytes.
        qint64 imageCacheBytes = 96LL * 1024 * 1024;
        // Entries of the lookup memory cache.
        int memoryCacheEntries = 4000;
    };

    static constexpr char cleanupKey[] = "larkspin_artwork_cleanup_at";
    static constexpr double cleanupInterval = 86'400.0;
    static constexpr double cleanupMaxAge = 5'184'000.0;
    static constexpr qint64 cleanupMaxBytes = 209'715'200;

    // `network`: the app's manager; it outlives the service.
    ArtworkService(QNetworkAccessManager& network, Clock& clock, QObject* parent = nullptr);
    ArtworkService(QNetworkAccessManager& network, Clock& clock, Options options, QObject* parent = nullptr);
    ~ArtworkService() override;

    // Artwork for a song by title and channel (an artist or a channel name).
    // Never fails: no artwork is std::nullopt.
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, std::optional<QString> channel,
                                                     std::optional<QString> preferredKey,
                                                     bool allowCacheMiss, bool bypassCacheHit,
                                                     bool allowMusicBrainzFallback);
    // The answer of the memory and disk caches alone; never uses the network.
    std::optional<ArtworkResult> cachedResult(const QString& title,
                                              const std::optional<QString>& channel,
                                              const std::optional<QString>& preferredKey = std::nullopt);
    // Empties the lookup memory cache; running lookups still finish.
    void clearCache();

    // A decoded image for a cached file path or a link (remote or "file://").
    // A link that is a source's own reference (no scheme, such as a server's
    // cover id or a local song's) is first turned into an address by the
    // reference resolvers.
    QCoro::Task<std::optional<QImage>> loadImage(QString artPath, QString artURL);

    // Answers the address a source's own artwork reference stands for, or
    // none when it is not one of its references or names no cover. Each
    // source adds its own; a reference is offered to each in turn until one
    // answers.
    using ReferenceResolver = std::function<QCoro::Task<std::optional<QString>>(QString reference)>;
    void addReferenceResolver(ReferenceResolver resolver);
    // Stores a remote image under the caller's key; answers the stored file's
    // "file://" URL, or the remote link unchanged when it could not be stored.
    QCoro::Task<QString> cacheRemoteArtwork(QString remoteURL, QString key);

    // The shared decoded-image cache (the settings window empties it).
    ArtworkImageCache& imageCache();

    // The 40-digit image key that stores and track rows compute.
    static QString deterministicImageKey(const std::optional<QString>& appleMusicTrackID,
                                         const std::optional<QString>& youtubeVideoID,
                                         const QString& title, const QString& artist,
                                         const std::optional<QString>& album);

    bool isCleanupRunning() const;

signals:
    void cleanupFinished();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace larkspin

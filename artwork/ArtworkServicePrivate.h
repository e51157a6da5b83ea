#pragma once

#include "artwork/ArtworkHttp.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "artwork/ItunesSearchService.h"
#include "artwork/MusicBrainzService.h"
#include "artwork/SharedOutcome.h"
#include "core/async/SerialQueue.h"

#include <QCache>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>

#include <stop_token>

namespace larkspin {

// State of ArtworkService shared by its source files.
struct ArtworkService::Private {
    using CacheValue = std::optional<ArtworkResult>; // none: a remembered miss
    using Lookup = SharedOutcome<std::optional<ArtworkResult>>;

    Private(Clock& clock, Options options);

    Clock& clock;
    Options options;
    QNetworkAccessManager network;
    ItunesSearchService itunes;
    MusicBrainzService musicBrainz;
    QCache<QString, CacheValue> memoryCache;
    QHash<QString, std::shared_ptr<Lookup>> inFlight;
    ArtworkImageCache images;
    bool cleanupScheduled = false;
    SerialQueue cleanupQueue{QStringLiteral("Larkspin.ArtworkService")};
    std::stop_source stop;

    double nowSeconds() const;
    static QString artDir();
    static QString metaDir();
    static QString imagePathFor(const QString& key);
    static QString recordPathFor(const QString& key);
    static QString fileUrl(const QString& path);

    std::optional<CacheValue> readCache(const QString& key) const;
    std::optional<QString> resolvedArtworkURL(const ArtworkCacheEntry& entry) const;
    void write(const ArtworkCacheEntry& entry, const QString& key);
    void writeCacheHit(const QString& key, const ArtworkResult& result, const QString& remoteURL);

    QCoro::Task<> runLookup(QPointer<ArtworkService> self, QString cleanedTitle,
                            std::optional<QString> channel, QString key, bool allowMusicBrainzFallback,
                            bool allowCacheMiss, std::shared_ptr<Lookup> outcome);
    QCoro::Task<QString> cacheArtwork(QPointer<ArtworkService> self, QString remoteURL, QString key);
    ArtworkHttp::Limits downloadLimits() const;

    void scheduleCleanupIfNeeded(ArtworkService* owner);
    QCoro::Task<> runCleanup(QPointer<ArtworkService> self, double now);
    double lastCleanupAt() const;
    void storeCleanupAt(double when);
};

} // namespace larkspin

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
    std::vector<ReferenceResolver> referenceResolvers;
    using CacheValue = std::optional<ArtworkResult>; // none: a remembered miss
    using Lookup = SharedOutcome<std::optional<ArtworkResult>>;

    // A memory-cache entry. The local file its link names is resolved once
    // here, so each hit only tests that file instead of parsing the link.
    struct MemoryEntry {
        CacheValue value;
        std::optional<QString> localFile; // none: nothing local to check
    };

    // The cleaned title and cache key of a request; an empty key when the
    // title cleans to nothing.
    struct RequestKey {
        QString cleanedTitle;
        QString key;
    };
    struct RequestText {
        QString title;
        std::optional<QString> channel;
        std::optional<QString> preferredKey;
        friend bool operator==(const RequestText&, const RequestText&) = default;
        friend size_t qHash(const RequestText& text, size_t seed = 0)
        {
            return qHashMulti(seed, text.title, text.channel.value_or(QString()), text.channel.has_value(),
                              text.preferredKey.value_or(QString()), text.preferredKey.has_value());
        }
    };
    // Cleaning a title and hashing the key cost more than the whole memory
    // hit; the same few songs are asked for again and again.
    static constexpr qsizetype requestKeyMemoLimit = 512;

    Private(QNetworkAccessManager& network, Clock& clock, Options options);

    Clock& clock;
    Options options;
    QNetworkAccessManager& network;
    ItunesSearchService itunes;
    MusicBrainzService musicBrainz;
    QCache<QString, MemoryEntry> memoryCache;
    QHash<RequestText, RequestKey> requestKeys;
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

    RequestKey requestKey(const QString& title, const std::optional<QString>& channel,
                          const std::optional<QString>& preferredKey);
    void remember(const QString& key, const CacheValue& value);
    // The memory entry for a key; a hit whose cached file died is dropped
    // first, so it is never answered.
    const MemoryEntry* liveMemoryEntry(const QString& key, bool logDrop);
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

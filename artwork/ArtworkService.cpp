/*
 * Finds artwork for a song by asking the memory cache, then the JSON records on disk, then the
 * network, and writes what it learns back into both caches. resolve turns the request into a key
 * and either answers from a cache or joins the lookup running for that key. runLookup asks iTunes
 * first and MusicBrainz second, stores the image and hands the answer to the waiters through a
 * shared outcome. A cached answer has three states: a hit, a remembered miss, and nothing known.
 * Lookups can outlast the service, so after each wait they test the QPointer before touching its
 * state.
 */
#include "artwork/ArtworkService.h"

#include "logging/LogService.h"
#include "artwork/ArtworkKeyPolicy.h"
#include "artwork/ArtworkServicePrivate.h"
#include "core/AppConfig.h"
#include "core/CachePaths.h"
#include "core/StoredDocument.h"
#include "titles/TitleCleaner.h"
#include "core/async/Clock.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace larkspin {

namespace {
constexpr qint64 kMaxRecordBytes = 64 * 1024;
} // namespace

// Members are initialised in the order the header declares them, so options already holds the
// moved settings when the services and caches read it; opts must not be read after the move.
ArtworkService::Private::Private(QNetworkAccessManager& network, Clock& clock, Options opts)
    : clock(clock), options(std::move(opts)), network(network), itunes(network, clock, options.endpoints),
      musicBrainz(network, clock, options.endpoints), memoryCache(options.memoryCacheEntries),
      images(options.imageCacheBytes)
{
}

double ArtworkService::Private::nowSeconds() const
{
    return double(clock.nowMs()) / 1000.0;
}

QString ArtworkService::Private::artDir()
{
    return AppConfig::cacheDir() + QStringLiteral("/art");
}

QString ArtworkService::Private::metaDir()
{
    return AppConfig::cacheDir() + QStringLiteral("/meta");
}

QString ArtworkService::Private::imagePathFor(const QString& key)
{
    return artDir() + QLatin1Char('/') + ArtworkKeyPolicy::fileStem(key) + QStringLiteral(".jpg");
}

QString ArtworkService::Private::recordPathFor(const QString& key)
{
    return metaDir() + QLatin1Char('/') + ArtworkKeyPolicy::fileStem(key) + QStringLiteral(".json");
}

QString ArtworkService::Private::fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

ArtworkService::Private::RequestKey ArtworkService::Private::requestKey(
    const QString& title, const std::optional<QString>& channel, const std::optional<QString>& preferredKey)
{
    RequestText text{title, channel, preferredKey};
    if (const auto found = requestKeys.constFind(text); found != requestKeys.cend()) {
        return *found;
    }
    // A title that cleans to nothing is memoised too, with an empty key, which resolve and
    // cachedResult take as no artwork.
    RequestKey made{TitleCleaner::clean(title), QString()};
    if (!made.cleanedTitle.isEmpty()) {
        made.key = ArtworkKeyPolicy::cacheKeyForCleanTitle(made.cleanedTitle, channel, preferredKey);
    }
    if (requestKeys.size() >= requestKeyMemoLimit) {
        requestKeys.clear(); // a plain bound: refilling costs a few cleanings
    }
    requestKeys.insert(std::move(text), made);
    return made;
}

void ArtworkService::Private::remember(const QString& key, const CacheValue& value)
{
    // The cache takes ownership of the entry. With the default cost of 1 each, its limit counts
    // entries.
    auto* entry = new MemoryEntry{value, std::nullopt};
    if (value) {
        entry->localFile = CachePaths::localArtworkPath(value->artworkURL);
    }
    memoryCache.insert(key, entry);
}

// Null means nothing is known; an entry with an empty value is a remembered miss. The pointer
// belongs to the cache, so use it before the next insertion, removal or clear.
const ArtworkService::Private::MemoryEntry* ArtworkService::Private::liveMemoryEntry(const QString& key,
                                                                                    bool logDrop)
{
    const MemoryEntry* entry = memoryCache.object(key);
    if (!entry || !entry->localFile || CachePaths::isUsableCachedFile(*entry->localFile)) {
        return entry;
    }
    memoryCache.remove(key);
    if (logDrop) {
        CachePaths::ensureCacheDirectories();
        LogService::shared().log(QStringLiteral("artwork cache: dropped dead file hit key=") + key.left(12),
                                 QStringLiteral("artwork"));
    }
    return nullptr;
}

// The outer optional is empty when there is no usable record, the inner one when the record says
// miss. Keep the two apart: resolve goes on to a lookup for the first and may stop at the second.
std::optional<ArtworkService::Private::CacheValue> ArtworkService::Private::readCache(const QString& key) const
{
    const QString path = recordPathFor(key);
    const Result<QByteArray> bytes =
        CachePaths::isUsableCachedFile(path) ? StoredDocument::read(path, kMaxRecordBytes) : fail({}, {});
    if (!bytes) {
        return std::nullopt;
    }
    const auto entry = ArtworkCacheEntry::fromBytes(*bytes);
    if (!entry) {
        return std::nullopt;
    }
    if (entry->isMiss()) {
        return CacheValue();
    }
    const auto location = resolvedArtworkURL(*entry);
    if (!entry->title || !entry->artist || !location) {
        return std::nullopt;
    }
    const QString apple = entry->appleURL.value_or(QString());
    const auto& domains = options.endpoints.domains;
    const ArtworkSourceKind first =
        ArtworkSourcePolicy::infer(entry->source, entry->artworkURL, entry->appleURL, domains);
    const ArtworkSourceKind source = ArtworkSourcePolicy::infer(first, location, apple, domains);
    return CacheValue(ArtworkResult{*entry->title, *entry->artist, *location, apple, source});
}

std::optional<QString> ArtworkService::Private::resolvedArtworkURL(const ArtworkCacheEntry& entry) const
{
    if (entry.artworkFile) {
        // Only the stem of the stored name is used, so a record can never
        // point outside the "art" folder.
        const QString name = entry.artworkFile->section(QLatin1Char('/'), -1);
        // "x/ab.cd.jpg" gives the name "ab.cd.jpg" and the stem "ab.cd"; a name without a dot is
        // taken whole. writeCacheHit stored a stem that fileStem returns unchanged, so this leads
        // back to the path imagePathFor made.
        const QString stem = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), 0, -2) : name;
        const QString path = artDir() + QLatin1Char('/') + ArtworkKeyPolicy::fileStem(stem)
            + QStringLiteral(".jpg");
        if (CachePaths::isUsableCachedFile(path)) {
            return fileUrl(path);
        }
    }
    return entry.artworkURL;
}

void ArtworkService::Private::write(const ArtworkCacheEntry& entry, const QString& key)
{
    const QString path = recordPathFor(key);
    // The writer goes through a link to a file; a record is the cache's own,
    // so only a regular file (or nothing) may stand where it goes.
    if (QFileInfo(path).isSymLink()) {
        return;
    }
    (void)StoredDocument::write(path, entry.toBytes());
}

void ArtworkService::Private::writeCacheHit(const QString& key, const ArtworkResult& result,
                                            const QString& remoteURL)
{
    ArtworkCacheEntry entry;
    entry.status = QStringLiteral("hit");
    entry.title = result.title;
    entry.artist = result.artist;
    // The remote link is kept here, not the local URL in the result, so the record still leads to
    // the image after the file is removed. The file name below is written even if storing failed,
    // because resolvedArtworkURL tests the file on reading.
    entry.artworkURL = remoteURL;
    entry.appleURL = result.appleURL;
    entry.source = ArtworkSourcePolicy::infer(result.source, result.artworkURL, result.appleURL,
                                              options.endpoints.domains);
    entry.artworkFile = ArtworkKeyPolicy::fileStem(key) + QStringLiteral(".jpg");
    entry.fetchedAt = nowSeconds();
    write(entry, key);
}

ArtworkService::ArtworkService(QNetworkAccessManager& network, Clock& clock, QObject* parent)
    : ArtworkService(network, clock, Options{}, parent)
{
}

ArtworkService::ArtworkService(QNetworkAccessManager& network, Clock& clock, Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(network, clock, std::move(options)))
{
}

ArtworkService::~ArtworkService()
{
    // Set before the cancel, because a lookup resumed by it still sees a live QPointer (QObject
    // clears those in its own destructor, which runs later) and relies on this flag to end.
    d->stop.request_stop();
    // A lookup waiting at MusicBrainz resumes when its wait ends: here, while
    // everything it returns to still stands, not when its member goes.
    d->musicBrainz.cancel();
}

ArtworkImageCache& ArtworkService::imageCache()
{
    return d->images;
}

bool ArtworkService::isCleanupRunning() const
{
    return d->cleanupScheduled;
}

QString ArtworkService::deterministicImageKey(const std::optional<QString>& appleMusicTrackID,
                                              const std::optional<QString>& youtubeVideoID,
                                              const QString& title, const QString& artist,
                                              const std::optional<QString>& album)
{
    return ArtworkKeyPolicy::deterministicImageKey(appleMusicTrackID, youtubeVideoID, title, artist,
                                                   album);
}

QCoro::Task<std::optional<ArtworkResult>> ArtworkService::resolve(
    QString title, std::optional<QString> channel, std::optional<QString> preferredKey,
    bool allowCacheMiss, bool bypassCacheHit, bool allowMusicBrainzFallback)
{
    const auto [cleaned, key] = d->requestKey(title, channel, preferredKey);
    if (key.isEmpty()) {
        co_return std::nullopt;
    }
    d->scheduleCleanupIfNeeded(this);

    // Memory is asked before disk. A remembered miss ends the request only if allowCacheMiss is
    // set; otherwise control falls through to a lookup.
    if (!bypassCacheHit) {
        if (const auto* entry = d->liveMemoryEntry(key, true)) {
            if (entry->value) {
                co_return *entry->value;
            }
            if (allowCacheMiss) {
                co_return std::nullopt;
            }
        }
        if (const auto record = d->readCache(key)) {
            d->remember(key, *record);
            if (*record) {
                co_return **record;
            }
            if (allowCacheMiss) {
                co_return std::nullopt;
            }
        }
    }

    auto running = d->inFlight.value(key);
    // Later callers with the same key share this lookup, and with it the flags of the caller that
    // began it. A QCoro task runs at once up to its first wait, so the entry goes in before
    // runLookup starts; a lookup that ended without waiting would otherwise leave its entry
    // behind.
    if (!running) {
        running = std::make_shared<Private::Lookup>();
        d->inFlight.insert(key, running);
        d->runLookup(QPointer<ArtworkService>(this), cleaned, channel, key, allowMusicBrainzFallback,
                     allowCacheMiss, running);
    }
    co_return co_await Private::Lookup::wait(running);
}

// Runs detached: resolve drops the task and waits on the outcome, so each way out must set it or
// the waiters hang. Parameters are taken by value because they have to outlive the call that
// started the lookup.
QCoro::Task<> ArtworkService::Private::runLookup(QPointer<ArtworkService> self, QString cleanedTitle,
                                                 std::optional<QString> channel, QString key,
                                                 bool allowMusicBrainzFallback, bool allowCacheMiss,
                                                 std::shared_ptr<Lookup> outcome)
{
    std::optional<ArtworkResult> result;
    bool definite = true;
    const auto found = co_await itunes.search(cleanedTitle, channel, stop.get_token());
    // The pointer is tested first, since stop belongs to the state that goes with the service.
    if (!self || stop.stop_requested()) {
        outcome->set(std::nullopt);
        co_return;
    }
    definite = found.complete;
    if (found.best) {
        const ItunesMatch& match = found.best->match;
        const QString stored = co_await cacheArtwork(self, match.artworkURL, key);
        if (!self) {
            outcome->set(std::nullopt);
            co_return;
        }
        result = ArtworkResult{match.title.isEmpty() ? cleanedTitle : match.title, match.artist,
                               stored, match.appleURL, ArtworkSourceKind::appleMusic};
        writeCacheHit(key, *result, match.artworkURL);
    } else if (allowMusicBrainzFallback) {
        const auto cover = co_await musicBrainz.resolveArtworkOutcome(
            cleanedTitle, channel.value_or(QString()), std::nullopt);
        if (!self || stop.stop_requested()) {
            outcome->set(std::nullopt);
            co_return;
        }
        // An incomplete iTunes search keeps this false even if MusicBrainz then gives a definite
        // answer, so the miss is not remembered.
        definite = definite && cover.definite;
        if (cover.link) {
            const QString stored = co_await cacheArtwork(self, *cover.link, key);
            if (!self) {
                outcome->set(std::nullopt);
                co_return;
            }
            result = ArtworkResult{cleanedTitle, channel.value_or(QString()), stored, QString(),
                                   ArtworkSourceKind::coverArtArchive};
            writeCacheHit(key, *result, *cover.link);
        }
    }
    // A miss is remembered only when every service answered; after a
    // failure of the network the next call asks again.
    if (!result && allowCacheMiss && definite) {
        ArtworkCacheEntry miss;
        miss.status = QStringLiteral("miss");
        miss.fetchedAt = nowSeconds();
        write(miss, key);
    }
    // clearCache may have emptied the table and a newer lookup taken the key, so the entry is
    // removed only if it is still this one.
    if (inFlight.value(key) == outcome) {
        inFlight.remove(key);
    }
    // A definite miss enters memory even without allowCacheMiss, which governs only the record on
    // disk.
    if (result || definite) {
        remember(key, result);
    }
    // Comes last, so a waiter that asks again finds the caches up to date and not this finished
    // lookup in the table.
    outcome->set(result);
}

// An empty answer covers both a remembered miss and nothing known; the caller cannot tell them
// apart.
std::optional<ArtworkResult> ArtworkService::cachedResult(const QString& title,
                                                          const std::optional<QString>& channel,
                                                          const std::optional<QString>& preferredKey)
{
    const QString key = d->requestKey(title, channel, preferredKey).key;
    if (key.isEmpty()) {
        return std::nullopt;
    }
    if (const auto* entry = d->liveMemoryEntry(key, false)) {
        return entry->value;
    }
    const auto record = d->readCache(key);
    if (!record) {
        return std::nullopt;
    }
    d->remember(key, *record);
    return *record;
}

// The records on disk and the decoded images stay, so the next request can still be answered from
// disk. Forgetting the running lookups lets a new request start its own, while earlier waiters
// keep theirs through the shared pointer.
void ArtworkService::clearCache()
{
    d->memoryCache.clear();
    d->inFlight.clear();
}

} // namespace larkspin

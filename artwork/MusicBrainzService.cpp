/*
 * Finds a cover link for a song in two steps: a MusicBrainz search gives a release identifier, and
 * the Cover Art Archive gives that release's image. A request is answered from the cache, by
 * joining a lookup already running for the same key, or by a new lookup that tries the album first
 * and the title second. Each step passes on whether its empty answer is definite, and that flag
 * decides what the cache keeps. Searches wait their turn in throttle, while cover requests go out
 * directly.
 */
#include "artwork/MusicBrainzService.h"

#include "artwork/ArtworkHttp.h"
#include "artwork/MusicBrainzPolicy.h"
#include "artwork/SharedOutcome.h"

#include <QCoreApplication>
#include <QPointer>

namespace larkspin {

namespace {
constexpr auto kRequestTimeout = std::chrono::milliseconds(8000);
constexpr auto kSpacing = std::chrono::milliseconds(1000);
constexpr qint64 kMaxReplyBytes = 2LL * 1024 * 1024;
constexpr int kCacheEntries = 4000;
} // namespace

QString MusicBrainzService::defaultUserAgent(const ArtworkEndpoints& endpoints)
{
    return MusicBrainzPolicy::userAgent(QStringLiteral("Larkspin"),
                                        QCoreApplication::applicationVersion(), QString(),
                                        endpoints.musicBrainzContact);
}

MusicBrainzService::MusicBrainzService(QNetworkAccessManager& network, Clock& clock, ArtworkEndpoints endpoints,
                                       std::optional<QString> userAgent, QObject* parent)
    : QObject(parent), clock_(clock), endpoints_(std::move(endpoints)), network_(network), cache_(kCacheEntries)
{
    userAgent_ = userAgent ? std::move(*userAgent) : defaultUserAgent(endpoints_);
}

MusicBrainzService::~MusicBrainzService()
{
    // Coroutines woken here still find the members alive and their QPointer set, because QObject's
    // destructor has not run yet.
    cancel();
}

void MusicBrainzService::cancel()
{
    stop_.request_stop();
}

QCoro::Task<std::optional<QString>> MusicBrainzService::resolveArtwork(QString title, QString artist,
                                                                       std::optional<QString> album)
{
    const Outcome outcome = co_await resolveArtworkOutcome(std::move(title), std::move(artist),
                                                           std::move(album));
    co_return outcome.link;
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::resolveArtworkOutcome(
    QString title, QString artist, std::optional<QString> album)
{
    const QString key = MusicBrainzPolicy::cacheKey(title, artist, album);
    // A null pointer means the key is unknown; a stored empty optional is a remembered miss and is
    // returned as a definite one.
    if (const auto* cached = cache_.object(key)) {
        co_return Outcome{*cached, true};
    }
    if (const auto running = inFlight_.value(key)) {
        co_return co_await SharedOutcome<Outcome>::wait(running);
    }
    auto outcome = std::make_shared<SharedOutcome<Outcome>>();
    // Registered before the first co_await, so a second call for the same key that arrives during
    // the lookup joins it and sends no requests of its own.
    inFlight_.insert(key, outcome);
    QPointer<MusicBrainzService> self(this);
    const Outcome result = co_await lookup(title, artist, album);
    if (self) {
        if (inFlight_.value(key) == outcome) {
            inFlight_.remove(key);
        }
        if (result.link || result.definite) {
            cache_.insert(key, new std::optional<QString>(result.link));
        }
    }
    // Outside the check on self: callers waiting on this outcome must wake even when the service
    // is gone. Coming after the insert, it wakes them with the cache already up to date.
    outcome->set(result);
    co_return result;
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::lookup(QString title, QString artist,
                                                                    std::optional<QString> album)
{
    QPointer<MusicBrainzService> self(this);
    // Falls to false with the first failed step and stays there. If the album search times out and
    // the title search finds nothing, true && false && true gives false, and the miss is not
    // cached.
    bool definite = true;
    const QString trimmedAlbum = album.value_or(QString()).trimmed();
    if (!trimmedAlbum.isEmpty()) {
        const Outcome release = co_await searchReleaseForAlbum(trimmedAlbum, artist);
        if (!self) {
            co_return Outcome{std::nullopt, false};
        }
        definite = definite && release.definite;
        if (release.link) {
            const Outcome cover = co_await getCoverArtURL(*release.link);
            if (!self) {
                co_return Outcome{std::nullopt, false};
            }
            if (cover.link) {
                co_return cover;
            }
            definite = definite && cover.definite;
        }
    }
    const Outcome release = co_await searchRelease(title, artist);
    if (!self) {
        co_return Outcome{std::nullopt, false};
    }
    definite = definite && release.definite;
    if (!release.link) {
        co_return Outcome{std::nullopt, definite};
    }
    const Outcome cover = co_await getCoverArtURL(*release.link);
    // A link counts as definite even when the album step failed earlier; without one, every step
    // must have been definite. No member is used after this wait, so self needs no check.
    co_return Outcome{cover.link, cover.link || (definite && cover.definite)};
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::searchRelease(QString title, QString artist)
{
    // Searches recordings but yields a release: link holds the identifier of the first recording's
    // first release, not an address.
    return search(QStringLiteral("/ws/2/recording"), QStringLiteral("recording"), title, artist, false);
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::searchReleaseForAlbum(QString album,
                                                                                   QString artist)
{
    return search(QStringLiteral("/ws/2/release"), QStringLiteral("release"), album, artist, true);
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::search(QString path, QString field,
                                                                    QString term, QString artist,
                                                                    bool releaseReply)
{
    if (term.trimmed().isEmpty()) {
        co_return Outcome{std::nullopt, true};
    }
    const QUrl url = MusicBrainzPolicy::searchUrl(endpoints_.musicBrainz, path,
                                                  MusicBrainzPolicy::query(field, term, artist));
    if (!url.isValid()) {
        co_return Outcome{std::nullopt, true};
    }
    QPointer<MusicBrainzService> self(this);
    const bool waited = co_await throttle();
    if (!self || !waited) {
        co_return Outcome{std::nullopt, false};
    }
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent_.toUtf8());
    request.setRawHeader("Accept", "application/json");
    const auto reply = co_await ArtworkHttp::get(
        network_, clock_, request,
        ArtworkHttp::Limits{kRequestTimeout, kMaxReplyBytes, endpoints_.plainHttpHosts},
        stop_.get_token());
    // No reply, or a status outside 200 to 299, says nothing about the song, so the miss stays
    // open to another try.
    if (!reply || reply->status < 200 || reply->status > 299) {
        co_return Outcome{std::nullopt, false};
    }
    const auto id = releaseReply ? MusicBrainzPolicy::parseReleaseReply(reply->body)
                                 : MusicBrainzPolicy::parseRecordingReply(reply->body);
    if (!id) {
        co_return Outcome{std::nullopt, false};
    }
    co_return Outcome{*id, true};
}

QCoro::Task<MusicBrainzService::Outcome> MusicBrainzService::getCoverArtURL(QString releaseId)
{
    const auto url = MusicBrainzPolicy::coverArtUrl(endpoints_.coverArtArchive, releaseId);
    if (!url) {
        co_return Outcome{std::nullopt, true};
    }
    QNetworkRequest request(*url);
    request.setRawHeader("User-Agent", userAgent_.toUtf8());
    request.setRawHeader("Accept", "application/json");
    const auto reply = co_await ArtworkHttp::get(
        network_, clock_, request,
        ArtworkHttp::Limits{kRequestTimeout, kMaxReplyBytes, endpoints_.plainHttpHosts},
        stop_.get_token());
    if (!reply) {
        co_return Outcome{std::nullopt, false};
    }
    // Tested before the general range check, which would turn this plain "no cover for that
    // release" into a failure and keep it out of the cache.
    if (reply->status == 404) {
        co_return Outcome{std::nullopt, true};
    }
    if (reply->status < 200 || reply->status > 299) {
        co_return Outcome{std::nullopt, false};
    }
    const auto link = MusicBrainzPolicy::parseCoverArtReply(reply->body);
    if (!link) {
        co_return Outcome{std::nullopt, false};
    }
    co_return Outcome{MusicBrainzPolicy::enforceHTTPS(*link, endpoints_.plainHttpHosts), true};
}

QCoro::Task<bool> MusicBrainzService::throttle()
{
    const Clock::TimePoint now = clock_.now();
    // The later of the reserved slot and now. Three calls at 0 ms get slots 0, 1000 and 2000; a
    // call at 5000 gets 5000, so idle time earns no burst.
    const Clock::TimePoint slot = nextSlot_ && *nextSlot_ > now ? *nextSlot_ : now;
    // No co_await lies between reading and moving nextSlot_, so two callers cannot take the same
    // slot. A cancelled wait does not give its slot back.
    nextSlot_ = slot + kSpacing;
    if (slot > now) {
        co_return co_await clock_.sleep(std::chrono::duration_cast<Clock::Duration>(slot - now),
                                        stop_.get_token());
    }
    co_return true;
}

} // namespace larkspin

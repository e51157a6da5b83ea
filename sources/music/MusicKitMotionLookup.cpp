/*
 * Finds an album's looping video in steps: access, album search, choice of the best match, cache,
 * then a request for that album's editorial video. Each step that fails logs its reason and ends
 * with no video. Every wait may outlast the object, so a stop token is tested after each one
 * before any member is touched. The inner coroutine reports what the service said, and the outer
 * one decides how long that is remembered.
 */
#include "sources/music/MusicKitMotionLookup.h"

#include "titles/TitleCleaner.h"
#include "sources/music/AppleMusicMotionPolicy.h"
#include "sources/music/MusicKitMatchPolicy.h"

#include <chrono>

namespace larkspin {

namespace {

namespace Motion = AppleMusicMotionPolicy;

// The editorial video's album request may take its time; a minute bounds it.
constexpr std::chrono::milliseconds kAlbumRequestLimit{60'000};

QString motionQuoted(const QString& text) { return u'"' + text + u'"'; }

QString motionFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

MusicKitMotionLookup::MusicKitMotionLookup(Services services) : s_(std::move(services)) {}

MusicKitMotionLookup::~MusicKitMotionLookup() { lifetime_.request_stop(); }

void MusicKitMotionLookup::log(const QString& message) const { s_.log(message, QStringLiteral("artwork")); }

QCoro::Task<std::optional<MusicKitMotionLookup::MotionArtwork>>
MusicKitMotionLookup::fetchMotionArtwork(QString albumTitle, std::optional<QString> artist, bool requireExactIdentity)
{
    const QString cleaned = TitleCleaner::clean(albumTitle);
    if (cleaned.isEmpty()) {
        log(QStringLiteral("motion skipped reason=no-album-title"));
        co_return std::nullopt;
    }
    const QString artistText = artist ? artist->trimmed() : QString();
    log(QStringLiteral("motion attempt album=") + motionQuoted(cleaned) + QStringLiteral(" artist=")
            + motionQuoted(artistText) + QStringLiteral(" exact=") + motionFlag(requireExactIdentity));

    // The token is taken before the first wait and kept in the coroutine's own frame. It shares
    // the stop state with lifetime_, so it can still be asked once the object is gone, when
    // reading lifetime_ itself could not.
    const std::stop_token alive = lifetime_.get_token();
    const bool authorized = co_await s_.ensureAuthorized();
    if (alive.stop_requested()) {
        co_return std::nullopt;
    }
    if (!authorized) {
        log(QStringLiteral("motion abort reason=not-authorized status=") + s_.statusText());
        co_return std::nullopt;
    }

    const MusicResult<QList<MusicAlbum>> albums =
        co_await s_.catalog.searchCatalogAlbums(MusicKitMatchPolicy::albumSearchQuery(cleaned, artist), 10);
    // This comes before the error branch, because logging goes through s_, which ends with the
    // object.
    if (alive.stop_requested()) {
        co_return std::nullopt;
    }
    if (!albums) {
        const MusicCatalogError& error = albums.error();
        log(QStringLiteral("motion search-failed kind=") + Motion::motionFailureKind(error) + QStringLiteral(" detail=")
                + error.description);
        s_.componentLog(QStringLiteral("MusicKit motion artwork search error: ") + error.description);
        co_return std::nullopt;
    }
    // Scores start at 0 and the search for the best at -1, so only an empty list gives no match
    // here.
    const std::optional<MusicAlbum> best = MusicKitMatchPolicy::bestMatch(*albums, cleaned, artist);
    if (!best) {
        log(QStringLiteral("motion no-match album=") + motionQuoted(cleaned) + QStringLiteral(" candidates=")
                + QString::number(albums->size()));
        co_return std::nullopt;
    }
    // The best-scoring album is taken whatever its score: this gate is what
    // keeps another album's video off the cover.
    if (requireExactIdentity && !Motion::identityMatches(cleaned, artist, best->title, best->artistName)) {
        log(QStringLiteral("motion identity-rejected wanted=") + motionQuoted(cleaned) + QStringLiteral(" got=")
                + motionQuoted(best->title) + QStringLiteral(" gotArtist=") + motionQuoted(best->artistName));
        co_return std::nullopt;
    }

    const QString albumID = best->id;
    // The key is the catalogue's album identifier, so differently written requests that lead to
    // one album share an answer. An entry without askAgainAt holds for good; one with it holds
    // until just before that time. The iterator must not be kept over a wait, since another lookup
    // may insert meanwhile.
    if (const auto cached = motionCache_.constFind(albumID);
        cached != motionCache_.constEnd() && (!cached->askAgainAt || s_.clock.now() < *cached->askAgainAt)) {
        log(QStringLiteral("motion cached album=") + motionQuoted(best->title) + QStringLiteral(" hasAsset=")
                + motionFlag(cached->artwork.has_value()));
        co_return cached->artwork;
    }
    Answer answer = co_await motionArtwork(albumID, *best);
    // A stopped inner lookup returns an empty answer that looks like a definite "no video";
    // leaving here keeps it out of the cache, which no longer exists by then.
    if (alive.stop_requested()) {
        co_return std::nullopt;
    }
    // A definite "no video" is remembered for the run, so that an album
    // without one is asked for once; a temporary failure only for a pause,
    // so that one busy moment of the service does not stand for the album.
    Remembered remembered{answer.artwork, std::nullopt};
    if (answer.temporary) {
        // The pause runs from the arrival of the failure, not from the start of the request. A
        // later answer for the album replaces this entry.
        remembered.askAgainAt = s_.clock.now() + Motion::temporaryFailurePause;
    }
    motionCache_.insert(albumID, remembered);
    co_return answer.artwork;
}

QCoro::Task<MusicKitMotionLookup::Answer> MusicKitMotionLookup::motionArtwork(QString albumID, MusicAlbum album)
{
    const QString title = motionQuoted(album.title);
    // Turns a service error into an answer and marks whether asking again is worthwhile. It uses
    // this object, so call it only after the stop check; title is held by reference and lives in
    // the coroutine's frame.
    const auto assetFailed = [this, &title](const MusicCatalogError& error) {
        log(QStringLiteral("motion asset-failed kind=") + Motion::motionFailureKind(error) + QStringLiteral(" album=")
                + title + QStringLiteral(" detail=") + error.description);
        s_.componentLog(QStringLiteral("MusicKit motion artwork unavailable: ") + error.description);
        return Answer{std::nullopt, Motion::isTemporaryFailure(error)};
    };

    const std::stop_token alive = lifetime_.get_token();
    const MusicResult<QString> storefront = co_await s_.catalog.currentCountryCode();
    if (alive.stop_requested()) {
        co_return Answer{};
    }
    if (!storefront) {
        co_return assetFailed(storefront.error());
    }
    log(QStringLiteral("motion storefront=") + *storefront + QStringLiteral(" album=") + title);

    // No request can be formed for an origin that is not accepted. The plain Answer counts as
    // definite, so the album is not tried again in this run.
    const std::optional<QUrl> url = Motion::albumRequestURL(s_.apiOrigin, *storefront, albumID);
    if (!url) {
        co_return Answer{};
    }
    const MusicResult<QByteArray> body = co_await s_.catalog.dataRequest(*url, kAlbumRequestLimit);
    if (alive.stop_requested()) {
        co_return Answer{};
    }
    if (!body) {
        co_return assetFailed(body.error());
    }
    const Result<Motion::CatalogAlbumsEnvelope> envelope = Motion::decodeEnvelope(*body);
    if (!envelope) {
        // An unreadable body is wrapped as a catalogue error, so that it takes the same path as a
        // failed request and the same test for being temporary.
        co_return assetFailed(MusicCatalogError::decode(envelope.error().message));
    }
    // Only the first album of the reply is read; the empty test must come first, as front() needs
    // an element.
    if (envelope->data.isEmpty() || !envelope->data.front().attributes) {
        log(QStringLiteral("motion no-asset reason=empty-catalog-response album=") + title);
        co_return Answer{};
    }
    const Motion::AlbumAttributes& attributes = *envelope->data.front().attributes;
    // Both the choice of a video and its conversion to a link must succeed; if either fails,
    // control falls to the "no-asset" line below.
    if (const std::optional<QString> video = Motion::preferredMotionVideo(attributes)) {
        if (const std::optional<QUrl> videoURL = Motion::videoURL(*video)) {
            log(QStringLiteral("motion ready album=") + title);
            co_return Answer{MotionArtwork{
                *videoURL,
                attributes.url.value_or(album.url ? album.url->toString(QUrl::FullyEncoded) : QString()),
                attributes.name.value_or(album.title),
                attributes.artistName.value_or(album.artistName),
            }};
        }
    }
    log(QStringLiteral("motion no-asset reason=no-editorial-video offered=") + Motion::offeredAssets(attributes)
            + QStringLiteral(" album=") + title);
    co_return Answer{};
}

} // namespace larkspin

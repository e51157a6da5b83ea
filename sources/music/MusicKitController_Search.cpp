// Catalogue and library search, the rows they make, the matching of a title
// and artist to a catalogue song, and how a failed catalogue request is told.
#include "sources/music/MusicKitController.h"

#include "core/Text.h"
#include "core/async/Clock.h"
#include "sources/music/MusicKitMatchPolicy.h"

#include <QSet>

namespace larkspin {

namespace {

using Failure = AppleMusicSearchPolicy::CatalogueSearchFailure;

// Past this many remembered library songs the next successful search starts
// the store over, so that it cannot grow for the whole session.
constexpr qsizetype librarySongsLimit = 400;
constexpr int resolveLimit = 10;

// The query as it is searched for; none when it is too short to be worth a
// request (fewer than two characters as a person counts them).
std::optional<QString> searchTerm(const QString& query)
{
    QString term = query.trimmed();
    if (Text::graphemeCount(term) < 2) {
        return std::nullopt;
    }
    return term;
}

// Title and artist as they stand, neither cleaned nor trimmed.
QString catalogueKey(const Track& row)
{
    QString key;
    key.reserve(row.title.size() + 1 + row.artist.size());
    MusicKitMatchPolicy::appendFolded(key, row.title);
    key.append(QLatin1Char('|'));
    MusicKitMatchPolicy::appendFolded(key, row.artist);
    return key;
}

// The song's own id: what follows the "amcat:" or "amlib:" of a row.
QStringView songIDOf(const QString& rowID)
{
    const qsizetype colon = rowID.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView(rowID) : QStringView(rowID).mid(colon + 1);
}

QString artworkText(const MusicSong& song, int edge)
{
    if (!song.artwork) {
        return {};
    }
    const std::optional<QUrl> url = song.artwork->url(edge, edge);
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

} // namespace

QCoro::Task<AppleMusicSearchPolicy::CatalogueSearchOutcome> MusicKitController::searchCatalog(QString query, int limit)
{
    const std::optional<QString> term = searchTerm(query);
    if (!term) {
        co_return {QList<Track>{}};
    }
    const Status now = readStatus();
    if (now != Status::authorized) {
        log(QStringLiteral("musickit catalogue search skipped status=") + rawText(now));
        co_return {Failure::notAuthorised(access(now))};
    }
    const MusicResult<QList<MusicSong>> found = co_await services_.catalog.searchCatalogSongs(*term, limit);
    if (!found) {
        noteCatalogueFailure(found.error(), QStringLiteral("MusicKit catalog search error: "));
        const Failure failure = catalogueSearchFailure(found.error());
        log(QStringLiteral("musickit catalogue search failed kind=") + AppleMusicSearchPolicy::logKind(failure) +
            QStringLiteral(" detail=") + found.error().description);
        co_return {failure};
    }
    QList<Track> rows;
    rows.reserve(found->size());
    for (const MusicSong& song : *found) {
        rows.append(rowFor(song, QStringLiteral("amcat:")));
    }
    log(QStringLiteral("musickit catalogue search ok results=%1 termLength=%2")
            .arg(rows.size())
            .arg(Text::graphemeCount(*term)));
    co_return {rows};
}

QCoro::Task<AppleMusicSearchPolicy::LibrarySearchOutcome> MusicKitController::searchLibrary(QString query, int limit)
{
    const std::optional<QString> term = searchTerm(query);
    if (!term) {
        co_return {QList<Track>{}};
    }
    const Status now = readStatus();
    if (now != Status::authorized) {
        co_return {QStringLiteral("not-authorised-") + AppleMusicSearchPolicy::caseName(access(now))};
    }
    const MusicResult<QList<MusicSong>> found = co_await services_.catalog.searchLibrarySongs(*term, limit);
    if (!found) {
        componentLog(QStringLiteral("MusicKit library search error: ") + found.error().description);
        co_return {found.error().description};
    }
    if (librarySongs_.size() > librarySongsLimit) {
        librarySongs_.clear();
    }
    QList<Track> rows;
    rows.reserve(found->size());
    for (const MusicSong& song : *found) {
        Track row = rowFor(song, QStringLiteral("amlib:"));
        librarySongs_.insert(row.id, song);
        rows.append(std::move(row));
    }
    co_return {rows};
}

QList<Track> MusicKitController::catalogueRows(const QList<Track>& catalogue, const QList<Track>& library) const
{
    // Views into the rows and the ISRC store, which stand still for the call:
    // only the title keys are made.
    QSet<QStringView> ids;
    QSet<QStringView> isrcs;
    QSet<QString> keys;
    ids.reserve(library.size());
    isrcs.reserve(library.size());
    keys.reserve(library.size());
    for (const Track& row : library) {
        ids.insert(songIDOf(row.id));
        if (const auto isrc = rowISRC_.constFind(row.id); isrc != rowISRC_.constEnd()) {
            isrcs.insert(*isrc);
        }
        keys.insert(catalogueKey(row));
    }
    QList<Track> kept;
    kept.reserve(catalogue.size());
    for (const Track& row : catalogue) {
        if (ids.contains(songIDOf(row.id))) {
            continue;
        }
        if (const auto isrc = rowISRC_.constFind(row.id); isrc != rowISRC_.constEnd() && isrcs.contains(*isrc)) {
            continue;
        }
        if (!keys.contains(catalogueKey(row))) {
            kept.append(row);
        }
    }
    return kept;
}

AppleMusicSearchPolicy::CatalogueSearchFailure MusicKitController::catalogueSearchFailure(const MusicCatalogError& error)
{
    using E = MusicCatalogError;
    using K = Failure::Kind;
    switch (error.kind) {
    case E::Kind::tokenRequest:
        switch (error.tokenCase) {
        case E::TokenCase::permissionDenied:
        case E::TokenCase::userTokenRevoked:
            return Failure::notAuthorised(AppleMusicSearchPolicy::Access::denied);
        case E::TokenCase::userNotSignedIn:
            return Failure::of(K::notSignedIn);
        case E::TokenCase::privacyAcknowledgementRequired:
            return Failure::of(K::privacyAcknowledgement);
        case E::TokenCase::developerTokenRequestFailed:
            return Failure::of(K::developerToken);
        case E::TokenCase::userTokenRequestFailed:
        case E::TokenCase::unknown:
            break;
        }
        return Failure::other(rawValue(error.tokenCase));
    case E::Kind::httpStatus:
        // The service refuses the app's own token with these two.
        if (error.httpStatus == 401 || error.httpStatus == 403) {
            return Failure::of(K::developerToken);
        }
        return Failure::other(QStringLiteral("http-") + QString::number(error.httpStatus));
    case E::Kind::urlLoading:
        return Failure::of(K::network);
    case E::Kind::decoding:
        // An answer that did not decode carries no domain of its own.
        return Failure::other(QStringLiteral("decoding/") + QString::number(error.code));
    case E::Kind::other:
        break;
    }
    const QString domain = error.domain.isEmpty() ? QStringLiteral("unknown") : error.domain;
    return Failure::other(domain + QLatin1Char('/') + QString::number(error.code));
}

void MusicKitController::noteCatalogueFailure(const MusicCatalogError& error, const QString& prefix)
{
    // The flag never clears, so the line is written once for the session;
    // later requests still go out.
    if (!developerTokenUnavailable_ && catalogueSearchFailure(error).kind == Failure::Kind::developerToken) {
        developerTokenUnavailable_ = true;
        log(QStringLiteral("musickit developer token unavailable; catalogue artwork prefetch is off for this session"));
    }
    componentLog(prefix + error.description);
}

QCoro::Task<std::optional<QString>> MusicKitController::resolveSongID(QString title, std::optional<QString> artist)
{
    const QString key = MusicCatalogCache::keyFor(title, artist);
    if (const std::optional<MusicCatalogCache::Entry> known = cache_.lookup(key)) {
        co_return known->id;
    }
    if (readStatus() != Status::authorized) {
        co_return std::nullopt;
    }
    const MusicResult<QList<MusicSong>> found =
        co_await services_.catalog.searchCatalogSongs(MusicKitMatchPolicy::searchQuery(title, artist), resolveLimit);
    if (!found) {
        noteCatalogueFailure(found.error(), QStringLiteral("MusicKit search error: "));
        co_return std::nullopt;
    }
    const std::optional<MusicSong> song = MusicKitMatchPolicy::bestMatch(*found, title, artist);
    if (!song) {
        co_return std::nullopt;
    }
    cache_.insert(key, {song->id, services_.clock.nowMs()});
    co_return song->id;
}

Track MusicKitController::rowFor(const MusicSong& song, const QString& prefix)
{
    Track row;
    row.id = prefix + song.id;
    row.title = song.title;
    row.artist = song.artistName;
    row.thumbnailURL = artworkText(song, 300);
    row.artworkURL = artworkText(song, 600);
    row.sourceURL = song.url ? song.url->toString(QUrl::FullyEncoded) : QString();
    rememberISRC(row.id, song);
    return row;
}

void MusicKitController::rememberISRC(const QString& rowID, const MusicSong& song)
{
    if (song.isrc && !song.isrc->isEmpty()) {
        rowISRC_.insert(rowID, *song.isrc);
    }
}

} // namespace larkspin

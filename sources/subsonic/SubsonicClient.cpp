/*
 * Talks to a Subsonic server: builds signed addresses, runs the transfers and turns the replies
 * into typed results. The JSON calls go through requestJSON, which uses makeURL for the address
 * and boundedData for the bytes; getCoverArt uses the latter two directly and returns raw bytes.
 * Running transfers are listed in the shared InFlight, which lets close() end them and lets their
 * coroutines see, even after the client is gone, that they were cancelled. fetchLibrarySongs is
 * built on the other calls and pages through a search before it falls back to walking artists and
 * albums.
 */
#include "sources/subsonic/SubsonicClient.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>
#include <QCoroSignal>

#include <memory>

namespace larkspin {

namespace {

using Kind = SubsonicClientError::Kind;

// Keeps the order and any repeated keys. Keys and values are encoded apart from the signs between
// them, so a value such as "a&b" goes out as "a%26b" and cannot start a new pair.
QString encodeQuery(const SubsonicClient::Query& items)
{
    QStringList pairs;
    for (const auto& [key, value] : items) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    }
    return pairs.join(u'&');
}

QString decimal(qint64 value)
{
    return QString::number(value);
}

// Runs its function when it goes, however the scope (or coroutine) ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    // A copy would run the function a second time when it went.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

// A request's answer when its client was closed while it waited.
template <typename T>
bool isCancelled(const SubsonicResult<T>& result)
{
    return !result && result.error().kind == SubsonicClientError::Kind::cancelled;
}

} // namespace

// The transfers still running; each removes itself when its coroutine ends.
// Shared with those coroutines so that the removal never outlives it.
struct SubsonicClient::InFlight {
    // Not owned: each transfer belongs to the boundedData frame that listed it.
    QList<HttpTransfer*> transfers;
    bool closed = false;
};

SubsonicClient::SubsonicClient(SubsonicSession& session, Clock& clock)
    : session_(session), clock_(clock), inFlight_(std::make_shared<InFlight>())
{
}

SubsonicClient::~SubsonicClient()
{
    close();
}

void SubsonicClient::close()
{
    // Set before the aborts, so that each waiter finds it when it resumes and boundedData refuses
    // new requests.
    inFlight_->closed = true;
    // Each abort ends its transfer now; its waiter resumes on the event loop
    // and finds its entry already taken.
    while (!inFlight_->transfers.isEmpty()) {
        HttpTransfer* transfer = inFlight_->transfers.takeFirst();
        transfer->abortNow();
    }
}

// Finds the API root in whatever address the user typed. "/music/app/x" gives "/music/rest",
// "/music/rest/ping" gives "/music/rest", "/music" gives "/music/rest" and an empty path gives
// "/rest". A "rest" piece wins over "app" wherever they stand. A result fed in again comes out
// unchanged.
QUrl SubsonicClient::restBaseURL(const QUrl& serverURL)
{
    if (!serverURL.isValid()) {
        return serverURL;
    }
    // Split in encoded form, so that an escaped slash inside a piece does not divide it. Empty
    // pieces from doubled or trailing slashes drop out.
    const QStringList all = serverURL.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    QStringList pieces;
    qsizetype rest = -1;
    qsizetype app = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Lower-cased for the comparison only; the pieces kept below retain their own spelling.
        const QString lower = all[i].toLower();
        if (rest < 0 && lower == u"rest") {
            rest = i;
        }
        if (app < 0 && lower == u"app") {
            app = i;
        }
    }
    if (rest >= 0) {
        pieces = all.mid(0, rest + 1);
    } else if (app >= 0) {
        pieces = all.mid(0, app);
        pieces.append(QStringLiteral("rest"));
    } else {
        pieces = all;
        pieces.append(QStringLiteral("rest"));
    }
    QUrl base = serverURL;
    // Tolerant mode leaves the escapes already in the pieces alone; the default mode of setPath
    // would encode their percent signs again.
    base.setPath(u'/' + pieces.join(u'/'), QUrl::TolerantMode);
    base.setQuery(QString());
    base.setQuery(QString(), QUrl::TolerantMode);
    base.setFragment(QString());
    base = QUrl(base.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded));
    // Falls back to the address as given, which makeURL then checks for a scheme and host.
    return base.isValid() ? base : serverURL;
}

SubsonicResult<QUrl> SubsonicClient::makeURL(const QString& endpoint, bool includeFormatJSON, const Query& extraQuery,
                                             const std::optional<SubsonicCredentials>& signWith) const
{
    const std::optional<SubsonicCredentials> credentials = signWith ? signWith : session_.credentials().load();
    if (!credentials) {
        return subsonicFail(Kind::notConfigured);
    }
    QUrl url = restBaseURL(credentials->serverURL);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return subsonicFail(Kind::invalidServerURL);
    }
    // An endpoint that already ends in ".view" is not given a second one.
    const QString name = endpoint.endsWith(u".view") ? endpoint : endpoint + QStringLiteral(".view");
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) {
        path.append(u'/');
    }
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::TolerantMode);

    Query items;
    // An API key replaces user name, token and salt; the two ways are never sent together. An
    // empty key counts as none.
    if (credentials->apiKey && !credentials->apiKey->isEmpty()) {
        items.append({QStringLiteral("apiKey"), *credentials->apiKey});
    } else {
        items.append({QStringLiteral("u"), credentials->username});
        items.append({QStringLiteral("t"), credentials->token});
        items.append({QStringLiteral("s"), credentials->salt});
    }
    items.append({QStringLiteral("v"), QString::fromLatin1(apiVersion)});
    items.append({QStringLiteral("c"), QString::fromLatin1(clientName)});
    // Left out for cover art, whose answer is handed on as bytes and not decoded as JSON.
    if (includeFormatJSON) {
        items.append({QStringLiteral("f"), QStringLiteral("json")});
    }
    items.append(extraQuery);
    // The items are already encoded, so the query must not be set in a mode that escapes percent
    // signs again.
    url.setQuery(encodeQuery(items), QUrl::TolerantMode);
    if (!url.isValid()) {
        return subsonicFail(Kind::invalidServerURL);
    }
    return url;
}

// Runs one transfer, with the size limit and timeout given in its options, and answers with its
// bytes. The address is taken by value because a coroutine's reference parameters could dangle
// once it is suspended.
QCoro::Task<SubsonicResult<QByteArray>> SubsonicClient::boundedData(QUrl url, std::stop_token token)
{
    // Checked before anything is created, so a call on a closed client makes no transfer that
    // close() would miss.
    if (token.stop_requested() || inFlight_->closed) {
        co_return subsonicFail(Kind::cancelled);
    }
    auto transfer = std::make_unique<HttpTransfer>(
        session_.manager(), session_.makeRequest(url), clock_,
        SubsonicTransfer::options(maxResponseBytes, SubsonicSession::requestTimeoutMs));
    HttpTransfer* raw = transfer.get();
    // Listed while it runs, so that close() can end it; the entry goes with
    // this frame however it ends.
    const std::shared_ptr<InFlight> inFlight = inFlight_;
    inFlight->transfers.append(raw);
    // Declared after the transfer and so destroyed before it: the pointer leaves the list while it
    // is still valid. The captured InFlight keeps the list alive even if the client is gone by
    // then.
    const ScopeExit listed([inFlight, raw] { inFlight->transfers.removeOne(raw); });
    // After close() the waiter resumes with this client gone: nothing of it
    // is touched past the wait.
    const SubsonicTrustCoordinator* trust = &session_.trust();
    HttpResult result = co_await Http::finish(*transfer, token);
    // A closed client answers its waiters as cancelled, so that a caller
    // with more requests to make stops instead of making them on a client
    // that is gone.
    if (inFlight->closed) {
        co_return subsonicFail(Kind::cancelled);
    }
    co_return SubsonicTransfer::toResult(std::move(result), url, trust);
}

// Fetches and decodes one reply, and succeeds only when the server reports the status "ok" in any
// case of letters. A reply that arrives but reports a failure becomes an api error, while bytes
// that cannot be decoded become decodingFailed.
QCoro::Task<SubsonicResult<SubsonicResponseBody>> SubsonicClient::requestJSON(QString endpoint, Query extraQuery,
                                                                             std::stop_token token,
                                                                             std::optional<SubsonicCredentials> signWith)
{
    const SubsonicResult<QUrl> url = makeURL(endpoint, true, extraQuery, signWith);
    if (!url) {
        co_return subsonicFail(url.error());
    }
    const SubsonicResult<QByteArray> body = co_await boundedData(*url, token);
    // A closed client's cancelled answer leaves here, before session_ is read again further down.
    if (!body) {
        co_return subsonicFail(body.error());
    }
    Result<SubsonicResponseBody> decoded = SubsonicResponse::decode(*body);
    if (!decoded) {
        co_return subsonicFail(Kind::decodingFailed);
    }
    if (decoded->status.toLower() == u"ok") {
        co_return std::move(*decoded);
    }
    const std::optional<SubsonicCredentials> credentials = signWith ? signWith : session_.credentials().load();
    const bool usesApiKey = credentials && credentials->apiKey && !credentials->apiKey->isEmpty();
    // Only a request signed with an API key gets this clearer text; under a password sign-in, code
    // 10 passes on the server's own message.
    if (usesApiKey && decoded->error && decoded->error->code == 10) {
        co_return subsonicFail(SubsonicClientError::api(
            10, QStringLiteral("This server doesn't support API keys yet. Sign in with username & password instead.")));
    }
    if (decoded->error) {
        co_return subsonicFail(SubsonicClientError::api(decoded->error->code, decoded->error->message));
    }
    // A status other than "ok" without an error entry is still a failure, just one with neither
    // code nor message.
    co_return subsonicFail(SubsonicClientError::api(std::nullopt, std::nullopt));
}

QCoro::Task<SubsonicResult<SubsonicPlaylistDetail>> SubsonicClient::getPlaylist(QString id, std::stop_token token)
{
    auto body = co_await requestJSON(QStringLiteral("getPlaylist"), {{QStringLiteral("id"), id}}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    // The server said "ok" but sent no playlist. That is reported as a decoding failure, since an
    // empty detail would look like a real playlist without songs.
    if (!body->playlist) {
        co_return subsonicFail(Kind::decodingFailed);
    }
    co_return std::move(*body->playlist);
}

// Asks getStarred2 first and getStarred when that fails or holds no song list. A list that is
// present but empty is an answer and ends the search. When both replies lack a list the result is
// an empty list, not an error.
QCoro::Task<SubsonicResult<QList<SubsonicSong>>> SubsonicClient::getStarredSongs(std::stop_token token)
{
    auto starred2 = co_await requestJSON(QStringLiteral("getStarred2"), {}, token);
    if (starred2 && starred2->starred2 && starred2->starred2->song) {
        co_return *starred2->starred2->song;
    }
    // Any other failure of the first call is dropped, and the second call decides. A cancelled one
    // must stop here, because the client may no longer exist.
    if (token.stop_requested() || isCancelled(starred2)) {
        co_return subsonicFail(Kind::cancelled);
    }
    auto starred = co_await requestJSON(QStringLiteral("getStarred"), {}, token);
    if (!starred) {
        co_return subsonicFail(starred.error());
    }
    if (starred->starred && starred->starred->song) {
        co_return *starred->starred->song;
    }
    co_return QList<SubsonicSong>();
}

QCoro::Task<SubsonicResult<QList<SubsonicSong>>> SubsonicClient::searchSongs(QString query, int songCount,
                                                                            int songOffset, std::stop_token token)
{
    // A count of 0 is sent as 1 and an offset of -5 as 0. Artists and albums are asked for with a
    // count of 0, as only songs are read from the reply.
    const Query items{{QStringLiteral("query"), query},
                      {QStringLiteral("songCount"), decimal(std::max(songCount, 1))},
                      {QStringLiteral("songOffset"), decimal(std::max(songOffset, 0))},
                      {QStringLiteral("artistCount"), QStringLiteral("0")},
                      {QStringLiteral("albumCount"), QStringLiteral("0")}};
    auto body = co_await requestJSON(QStringLiteral("search3"), items, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    // No result section means nothing was found, which is a success with an empty list.
    if (!body->searchResult3 || !body->searchResult3->song) {
        co_return QList<SubsonicSong>();
    }
    QList<SubsonicSong> songs = std::move(*body->searchResult3->song);
    // Holds even when the server ignores songCount and sends more than was asked for.
    if (songs.size() > searchResultCap) {
        songs.resize(searchResultCap);
    }
    co_return songs;
}

QCoro::Task<SubsonicResult<QList<SubsonicArtistSummary>>> SubsonicClient::getIndexedArtists(std::stop_token token)
{
    // The ID3 artist index: its ids are the ones getArtist takes (a folder
    // index's ids are directories, which servers that keep the two apart
    // refuse there).
    auto body = co_await requestJSON(QStringLiteral("getArtists"), {}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    // Takes the artists section when it has an index, else the indexes section. With neither, the
    // result is an empty list.
    std::optional<QList<SubsonicIndex>> index;
    if (body->artists && body->artists->index) {
        index = body->artists->index;
    } else if (body->indexes && body->indexes->index) {
        index = body->indexes->index;
    }
    QList<SubsonicArtistSummary> artists;
    // Flattens the index groups into one list in the server's order, passing over groups without
    // artists.
    for (const SubsonicIndex& entry : index.value_or(QList<SubsonicIndex>())) {
        if (entry.artist) {
            artists.append(*entry.artist);
        }
    }
    co_return artists;
}

QCoro::Task<SubsonicResult<SubsonicArtistDetail>> SubsonicClient::getArtist(QString id, std::stop_token token)
{
    auto body = co_await requestJSON(QStringLiteral("getArtist"), {{QStringLiteral("id"), id}}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    if (!body->artist) {
        co_return subsonicFail(Kind::decodingFailed);
    }
    co_return std::move(*body->artist);
}

QCoro::Task<SubsonicResult<SubsonicAlbumDetail>> SubsonicClient::getAlbum(QString id, std::stop_token token)
{
    auto body = co_await requestJSON(QStringLiteral("getAlbum"), {{QStringLiteral("id"), id}}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    if (!body->album) {
        co_return subsonicFail(Kind::decodingFailed);
    }
    co_return std::move(*body->album);
}

// Collects up to limit songs, at least 1 and at most librarySongCap. An empty search, read page by
// page, is tried first; only when it yields no song does the slower walk through artists and their
// albums run, with one request for each artist and each album.
QCoro::Task<SubsonicResult<QList<SubsonicSong>>> SubsonicClient::fetchLibrarySongs(int limit, std::stop_token token)
{
    const int n = std::max(limit, 1);
    const int target = std::min(n, librarySongCap);
    const int pageSize = std::min(n, libraryPageCap);
    QList<SubsonicSong> result;
    QSet<QString> taken;
    // Adds songs in the order they arrive until the target is reached, keeping the first of those
    // that share an id. Both the search and the walk go through it, so the same limit and id rules
    // hold for either.
    auto merge = [&](QList<SubsonicSong>&& songs) {
        for (SubsonicSong& song : songs) {
            if (result.size() >= target) {
                return;
            }
            // A blank id would become a track without one.
            if (SubsonicLibraryPolicy::isBlankSongID(song.id)) {
                continue;
            }
            // The set's insert does not say whether the id was new; a changed size does.
            const qsizetype before = taken.size();
            taken.insert(song.id);
            if (taken.size() != before) {
                result.append(std::move(song));
            }
        }
    };

    int offset = 0;
    while (true) {
        auto page = co_await searchSongs(QString(), pageSize, offset, token);
        // Cancelling discards the songs gathered so far, so that a partial library is not taken
        // for the whole.
        if (token.stop_requested() || isCancelled(page)) {
            co_return subsonicFail(Kind::cancelled);
        }
        if (!page) {
            break; // the catalogue walk below takes over
        }
        const qsizetype pageCount = page->size();
        const qsizetype before = result.size();
        merge(std::move(*page));
        // A full page that brings nothing new (a server that ignores the
        // offset, say) would otherwise be asked for again without end.
        const bool broughtNew = result.size() > before;
        // Goes on only after a full page, as a shorter one is the last. With a target of 250 and
        // pages of 100 new songs, the offsets are 0, 100 and 200, and the third page stops at the
        // target.
        if (pageCount >= pageSize && result.size() < target && broughtNew) {
            // Moves by what the server sent, not by what was kept: a page of 100 with 3 repeats
            // advances by 100, or the next page would overlap this one.
            offset += static_cast<int>(pageCount);
            continue;
        }
        break;
    }
    // Songs from earlier pages are returned even if a later page failed; in that case the error is
    // not reported.
    if (!result.isEmpty()) {
        co_return result;
    }

    auto artists = co_await getIndexedArtists(token);
    if (!artists) {
        co_return subsonicFail(artists.error());
    }
    for (const SubsonicArtistSummary& summary : *artists) {
        if (result.size() >= target) {
            break;
        }
        auto artist = co_await getArtist(summary.id, token);
        if (!artist) {
            // One failed artist or album ends the whole walk with its error, and the songs
            // collected up to then are dropped. An artist without albums or an album without songs
            // adds nothing and is no failure.
            co_return subsonicFail(artist.error());
        }
        for (const SubsonicAlbumSummary& albumSummary : artist->album.value_or(QList<SubsonicAlbumSummary>())) {
            if (result.size() >= target) {
                break;
            }
            auto album = co_await getAlbum(albumSummary.id, token);
            if (!album) {
                co_return subsonicFail(album.error());
            }
            merge(std::move(album->song).value_or(QList<SubsonicSong>()));
        }
    }
    co_return result;
}

// Returns the bytes as they came. Nothing here checks that they form a picture, so that is left to
// the caller.
QCoro::Task<SubsonicResult<QByteArray>> SubsonicClient::getCoverArt(QString id, int size, std::stop_token token)
{
    const SubsonicResult<QUrl> url =
        makeURL(QStringLiteral("getCoverArt"), false, {{QStringLiteral("id"), id}, {QStringLiteral("size"), decimal(size)}});
    if (!url) {
        co_return subsonicFail(url.error());
    }
    co_return co_await boundedData(*url, token);
}

// Answers with the first synced entry, else with the first entry of any kind. A song without
// lyrics is a success holding an empty optional, which callers must tell apart from a failed
// request.
QCoro::Task<SubsonicResult<std::optional<SubsonicStructuredLyrics>>> SubsonicClient::getLyricsBySongId(
    QString id, std::stop_token token)
{
    auto body = co_await requestJSON(QStringLiteral("getLyricsBySongId"), {{QStringLiteral("id"), id}}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    if (!body->lyricsList || !body->lyricsList->structuredLyrics || body->lyricsList->structuredLyrics->isEmpty()) {
        co_return std::optional<SubsonicStructuredLyrics>();
    }
    const QList<SubsonicStructuredLyrics>& entries = *body->lyricsList->structuredLyrics;
    for (const SubsonicStructuredLyrics& entry : entries) {
        if (entry.synced == true) {
            co_return std::optional<SubsonicStructuredLyrics>(entry);
        }
    }
    co_return std::optional<SubsonicStructuredLyrics>(entries.first());
}

QCoro::Task<SubsonicResult<std::optional<SubsonicLyrics>>> SubsonicClient::getLyrics(std::optional<QString> artist,
                                                                                    QString title,
                                                                                    std::stop_token token)
{
    Query items{{QStringLiteral("title"), title}};
    // A blank artist is left out, so the search goes by title alone. One that has text is sent
    // untrimmed.
    if (artist && !artist->trimmed().isEmpty()) {
        items.append({QStringLiteral("artist"), *artist});
    }
    auto body = co_await requestJSON(QStringLiteral("getLyrics"), items, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    // Text of nothing but white space counts as no lyrics: a success holding an empty optional, as
    // in getLyricsBySongId.
    if (!body->lyrics || !body->lyrics->value || body->lyrics->value->trimmed().isEmpty()) {
        co_return std::optional<SubsonicLyrics>();
    }
    co_return std::optional<SubsonicLyrics>(*body->lyrics);
}

// Starring and unstarring are two endpoints with the same item. Only the status of the reply
// matters, and its body is not read.
QCoro::Task<SubsonicResult<void>> SubsonicClient::setStarred(QString songId, bool starred, std::stop_token token)
{
    auto body = co_await requestJSON(starred ? QStringLiteral("star") : QStringLiteral("unstar"),
                                     {{QStringLiteral("id"), songId}}, token);
    if (!body) {
        co_return subsonicFail(body.error());
    }
    co_return SubsonicResult<void>();
}

} // namespace larkspin

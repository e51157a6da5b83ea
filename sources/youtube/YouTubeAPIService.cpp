/*
 * Fetches a signed-in user's YouTube data and turns the decoded answers into tracks and playlists.
 * A public call gets an access token, routeURLs picks backend addresses or the direct one,
 * getWithFallback tries them in turn, and get performs one request and classifies its outcome;
 * lists add walkPages on top to follow page tokens. The coroutines share services_ and the stop
 * source lifetime_. After a wait they must learn from its token that the object still exists
 * before they touch a member again, which is why cancellation is tested ahead of the results.
 */
#include "sources/youtube/YouTubeAPIService.h"

#include "core/Text.h"
#include "logging/LogService.h"
#include "sources/youtube/GoogleOAuthService.h"
#include "sources/youtube/YouTubeCatalogPolicy.h"
#include "sources/youtube/YouTubeResponses.h"
#include "sources/youtube/YouTubeSearchAllowance.h"

#include <QNetworkAccessManager>

namespace larkspin {

namespace {

using Kind = YouTubeError::Kind;
using YouTubeCatalogPolicy::PageStep;
using QueryItems = YouTubeRequestPolicy::QueryItems;

const QString kCategory = QStringLiteral("youtube");

YouTubeError invalidURL() { return YouTubeError::make(Kind::requestFailed, QStringLiteral("invalid_url")); }
YouTubeError cancelled() { return YouTubeError::make(Kind::cancelled); }

// Logs only the endings that cut a list short; a list that simply ran out of pages is not logged.
void logPagingStop(const char* list, PageStep step, int pages)
{
    if (step == PageStep::repeatedToken || step == PageStep::emptyToken || step == PageStep::pageLimit) {
        LogService::shared().log(QStringLiteral("youtube %1 paging stopped reason=%2 pages=%3")
                                     .arg(QLatin1String(list), YouTubeCatalogPolicy::pageStepName(step))
                                     .arg(pages),
                                 kCategory);
    }
}

// Takes the items by value, so the walk's base query stays as it was and each request carries at
// most one pageToken.
QueryItems withPageToken(QueryItems items, const std::optional<QString>& pageToken)
{
    if (pageToken) {
        items.append({QStringLiteral("pageToken"), *pageToken});
    }
    return items;
}

} // namespace

YouTubeAPIService::YouTubeAPIService(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

// Tells operations still in flight that the object is going. Their tokens share the stop state and
// stay readable after lifetime_ is destroyed, so a coroutine resumed later can still see the stop.
YouTubeAPIService::~YouTubeAPIService() { lifetime_.request_stop(); }

// Only whether any address comes back matters here; the playlists route merely serves as the probe
// for all routes.
bool YouTubeAPIService::usingBackend() const
{
    return !services_.config.backendURLs(QStringLiteral("/api/youtube/playlists")).isEmpty();
}

QCoro::Task<YouTubeResult<QString>> YouTubeAPIService::accessToken(std::stop_token alive)
{
    YouTubeResult<QString> access = co_await services_.oauth.accessToken();
    // The object may have been destroyed during the wait. The token is the coroutine's own copy,
    // so it can be asked without touching a member.
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    co_return access;
}

// Requests pages one after another and hands each to walk.take, until afterPage says to stop or a
// request fails. A failure ends the walk with that error. A repeated or empty token and the page
// limit end it as a success, so the caller keeps what was gathered up to then. The callbacks may
// refer to the caller's locals, because the caller waits for the whole walk.
template <typename Page>
QCoro::Task<YouTubeResult<void>> YouTubeAPIService::walkPages(Walk<Page> walk, QString accessToken,
                                                              std::stop_token alive)
{
    std::optional<QString> pageToken;
    QSet<QString> seen;
    // Counts pages including the one being fetched, so afterPage gets 1 after the first page. The
    // set of seen tokens lives as long as the walk, which lets a token that comes round again be
    // noticed.
    for (int pages = 1;; ++pages) {
        // The addresses are built afresh for each page, so every page starts again at the first
        // backend address, even if the previous one was served by a later one.
        YouTubeResult<Page> page = co_await getWithFallback<Page>(
            routeURLs(walk.route(), withPageToken(walk.items, pageToken)), accessToken, usingBackend(),
            requestTimeout, walk.decode, alive);
        // This also covers destruction during the request: getWithFallback then returns cancelled,
        // and the walk leaves before it reaches a callback or a member.
        if (!page) {
            co_return failWith(page.error());
        }
        // Taken before the stop decision, so the last page's items are kept.
        walk.take(*page);
        const PageStep step = YouTubeCatalogPolicy::afterPage(page->nextPageToken, seen, pages, walk.pageLimit);
        if (step != PageStep::next) {
            if (step != PageStep::pageLimit || walk.logLimit) {
                logPagingStop(walk.list, step, pages);
            }
            co_return YouTubeResult<void>{};
        }
        pageToken = page->nextPageToken;
    }
}

// Dividing by 1000.0 keeps the fraction: 1500 ms gives 1.5.
double YouTubeAPIService::nowSeconds() const { return double(services_.clock.nowMs()) / 1000.0; }

// Returns the candidates in the order they are to be tried. Without a backend there is at most
// one, and an empty list later becomes "invalid_url" in getWithFallback.
QList<QUrl> YouTubeAPIService::routeURLs(const QString& path, const QueryItems& items) const
{
    if (usingBackend()) {
        return YouTubeRequestPolicy::withQuery(
            services_.config.backendURLs(QLatin1String(YouTubeRequestPolicy::backendRoutePrefix) + path), items);
    }
    const std::optional<QUrl> direct = YouTubeRequestPolicy::dataApiURL(services_.endpoints.dataApiBase, path);
    return direct ? YouTubeRequestPolicy::withQuery({*direct}, items) : QList<QUrl>{};
}

// One request to one address, without retry. Its failures fall into four groups: cancelled,
// transport failure, a 2xx body that does not decode, and an error status, which the backend and
// the Data API each have their own rules for.
template <typename T>
QCoro::Task<YouTubeResult<T>> YouTubeAPIService::get(QUrl url, QString accessToken, bool viaBackend,
                                                     Clock::Duration timeout, Decode<T> decode, std::stop_token alive)
{
    QNetworkRequest request = Http::makeGetRequest(url);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    HttpOptions options;
    // The size limit is 4 * 1024 * 1024 = 4,194,304 bytes for an answer, and the one timeout fills
    // both time limits.
    options.limits = HttpLimits{maxPageBytes, timeout, timeout};
    HttpResult reply = co_await Http::get(services_.network, std::move(request), services_.clock, alive, options);
    // Comes before anything else is read from the reply, because the lines below use services_.
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!reply) {
        co_return failWith(errorForHttpFailure(reply.error()));
    }
    if (viaBackend) {
        // Every backend answer reports the count, errors and all.
        if (const std::optional<int> remaining = YouTubeSearchFallbackPolicy::parseRemaining(
                reply->header(QLatin1String(YouTubeRequestPolicy::remainingHeader)))) {
            const Clock::TimePoint now = services_.clock.now();
            services_.allowance.update([&](YouTubeSearchFallbackPolicy::Allowance& state) {
                state.noteRemaining(remaining, now);
            });
        }
    }
    if (reply->status >= 200 && reply->status <= 299) {
        Result<T> decoded = decode(reply->body);
        if (!decoded) {
            // The decoder's own message is dropped here; callers see only "decode_failed".
            co_return failWith(YouTubeError::make(Kind::requestFailed, QStringLiteral("decode_failed")));
        }
        co_return std::move(*decoded);
    }
    YouTubeRequestPolicy::ErrorVerdict verdict = viaBackend
                                                     ? YouTubeRequestPolicy::backendError(reply->status, reply->body, url)
                                                     : YouTubeRequestPolicy::dataApiError(reply->status, reply->body);
    if (verdict.logLine) {
        LogService::shared().log(*verdict.logLine, kCategory);
    }
    co_return failWith(std::move(verdict.error));
}

// Tries the addresses in order and returns the first answer that is a success or an error not
// worth a retry. When all fail, the last address's error is returned. The list must not be empty,
// since urls[0] is read at once.
template <typename T>
QCoro::Task<YouTubeResult<T>> YouTubeAPIService::getWithFallback(QList<QUrl> urls, QString accessToken,
                                                                 bool viaBackend, Clock::Duration timeout,
                                                                 Decode<T> decode, std::stop_token alive)
{
    if (urls.isEmpty()) {
        co_return failWith(invalidURL());
    }
    for (qsizetype i = 0;; ++i) {
        YouTubeResult<T> answer = co_await get<T>(urls[i], accessToken, viaBackend, timeout, decode, alive);
        if (alive.stop_requested()) {
            co_return failWith(cancelled());
        }
        // With three addresses, indexes 0 and 1 may move on, while at index 2 the test i + 1 == 3
        // returns whatever came. That test also keeps urls[i] in range, as the loop has no bound
        // of its own.
        if (answer || !viaBackend || i + 1 == urls.size()
            || !YouTubeRequestPolicy::shouldRetryBackend(answer.error())) {
            co_return answer;
        }
    }
}

QCoro::Task<YouTubeResult<QList<Track>>> YouTubeAPIService::search(QString query, std::stop_token token)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        // Returns before the access token is requested, so a blank query neither needs a sign-in
        // nor changes the allowance.
        co_return QList<Track>{};
    }
    const std::stop_token alive = lifetime_.get_token();
    // The inner coroutine gathers every way a search can end into one outcome, so the allowance is
    // updated in a single place below. It captures by reference, which holds because it is awaited
    // within this same statement.
    YouTubeResult<QList<Track>> outcome = co_await [&]() -> QCoro::Task<YouTubeResult<QList<Track>>> {
        YouTubeResult<QString> access = co_await accessToken(alive);
        // Waiting for the access token follows only the object's lifetime, so a caller's
        // cancellation is noticed here, before a search is spent on it.
        if (token.stop_requested()) {
            co_return failWith(cancelled());
        }
        if (!access) {
            co_return failWith(access.error());
        }
        const QueryItems items{
            {QStringLiteral("part"), QStringLiteral("snippet")},
            {QStringLiteral("type"), QStringLiteral("video")},
            {QStringLiteral("maxResults"), QString::number(YouTubeCatalogPolicy::searchResults)},
            {QStringLiteral("q"), Text::graphemeLeft(trimmed, YouTubeSearchFallbackPolicy::maxQueryCharacters)},
        };
        // The request takes one stop token but has two reasons to stop: the object going away or
        // the caller giving up. Either callback stops the joint source, at once if its token was
        // already stopped. The source is declared first so that it outlives both callbacks.
        std::stop_source either;
        std::stop_callback ownerGone(alive, [&either] { either.request_stop(); });
        std::stop_callback callerGone(token, [&either] { either.request_stop(); });
        YouTubeResult<YouTubeResponses::SearchList> answer =
            co_await getWithFallback<YouTubeResponses::SearchList>(routeURLs(QStringLiteral("search"), items), *access,
                                                                  usingBackend(), searchTimeout,
                                                                  &YouTubeResponses::decodeSearchList,
                                                                  either.get_token());
        if (!answer) {
            co_return failWith(answer.error());
        }
        QList<Track> tracks;
        for (const YouTubeResponses::SearchItem& item : answer->items) {
            // Items that yield no track are left out, so the list may be shorter than the answer.
            if (std::optional<Track> track = YouTubeCatalogPolicy::searchTrack(item, services_.endpoints.thumbnailHost)) {
                tracks.append(std::move(*track));
            }
        }
        co_return tracks;
    }();
    // Needed before the allowance is touched. Only the object's lifetime is asked; a cancelled
    // caller shows up as an error in outcome instead.
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    const Clock::TimePoint now = services_.clock.now();
    if (outcome) {
        services_.allowance.update([now](YouTubeSearchFallbackPolicy::Allowance& state) { state.noteSuccess(now); });
    } else if (!YouTubeRequestPolicy::isCancellation(outcome.error())) {
        const auto refusal = YouTubeRequestPolicy::searchRefusal(outcome.error());
        services_.allowance.update(
            [now, refusal](YouTubeSearchFallbackPolicy::Allowance& state) { state.noteRefusal(refusal, now); });
    }
    co_return outcome;
}

QCoro::Task<YouTubeResult<QList<Track>>> YouTubeAPIService::fetchLikedVideos()
{
    const std::stop_token alive = lifetime_.get_token();
    YouTubeResult<QString> access = co_await accessToken(alive);
    if (!access) {
        co_return failWith(access.error());
    }
    QList<Track> tracks;
    // The route is decided anew for every page. Four pages are the list's
    // design, not a fault, so reaching them is not logged.
    YouTubeResult<void> walked = co_await walkPages<YouTubeResponses::VideosList>(
        Walk<YouTubeResponses::VideosList>{
            [this] { return usingBackend() ? QStringLiteral("liked") : QStringLiteral("videos"); },
            {{QStringLiteral("part"), QStringLiteral("snippet")},
             {QStringLiteral("myRating"), QStringLiteral("like")},
             {QStringLiteral("maxResults"), QString::number(YouTubeCatalogPolicy::pageSize)}},
            YouTubeCatalogPolicy::likedPages, false, "liked", &YouTubeResponses::decodeVideosList,
            [&](const YouTubeResponses::VideosList& page) {
                for (const YouTubeResponses::VideoItem& item : page.items) {
                    if (std::optional<Track> track =
                            YouTubeCatalogPolicy::likedTrack(item, services_.endpoints.thumbnailHost)) {
                        tracks.append(std::move(*track));
                    }
                }
            }},
        *access, alive);
    if (!walked) {
        co_return failWith(walked.error());
    }
    co_return tracks;
}

QCoro::Task<YouTubeResult<YouTubeAPIService::Chart>> YouTubeAPIService::fetchChart(QString region)
{
    // Checked before the access token is requested, so without a backend the call fails at once.
    if (!usingBackend()) {
        co_return failWith(YouTubeError::make(Kind::requestFailed, QStringLiteral("charts_need_backend")));
    }
    const std::stop_token alive = lifetime_.get_token();
    YouTubeResult<QString> access = co_await accessToken(alive);
    if (!access) {
        co_return failWith(access.error());
    }
    QueryItems items;
    // When no region code can be made from the text, the parameter is left out and not sent empty.
    if (const std::optional<QString> code = YouTubeCatalogPolicy::chartRegion(region)) {
        items.append({QStringLiteral("region"), *code});
    }
    YouTubeResult<YouTubeResponses::Chart> answer = co_await getWithFallback<YouTubeResponses::Chart>(
        routeURLs(QStringLiteral("charts"), items), *access, true, requestTimeout, &YouTubeResponses::decodeChart,
        alive);
    if (!answer) {
        co_return failWith(answer.error());
    }
    // Region and title come from the answer, not from the request, so a caller sees which chart
    // was really served.
    Chart chart{answer->region, answer->title, {}};
    for (const YouTubeResponses::ChartItem& item : answer->items) {
        if (std::optional<Track> track = YouTubeCatalogPolicy::chartTrack(item, services_.endpoints.thumbnailHost)) {
            chart.items.append(std::move(*track));
        }
    }
    co_return chart;
}

// Loads the playlists first, then the items of each in turn, all with the one access token
// obtained at the start. With full pages of 50, three playlists of 120, 10 and 0 items take 1 + 3
// + 1 + 1 = 6 requests.
QCoro::Task<YouTubeResult<QList<Playlist>>> YouTubeAPIService::fetchPlaylistsWithItems()
{
    const std::stop_token alive = lifetime_.get_token();
    YouTubeResult<QString> access = co_await accessToken(alive);
    if (!access) {
        co_return failWith(access.error());
    }
    YouTubeResult<QList<Playlist>> playlists = co_await fetchPlaylists(*access, alive);
    if (!playlists) {
        co_return playlists;
    }
    // The reference stays valid across the waits, because the list belongs to this coroutine and
    // does not grow or shrink in the loop.
    for (Playlist& playlist : *playlists) {
        YouTubeResult<QList<Track>> items = co_await fetchPlaylistItems(playlist.id, *access, alive);
        if (!items) {
            co_return failWith(items.error());
        }
        playlist.items = std::move(*items);
        // Stamped after this playlist's own items have arrived, so playlists in one result can
        // carry different times.
        playlist.fetchedAt = nowSeconds();
    }
    co_return playlists;
}

QCoro::Task<YouTubeResult<QList<Playlist>>> YouTubeAPIService::fetchPlaylists(QString accessToken,
                                                                               std::stop_token alive)
{
    QList<Playlist> playlists;
    YouTubeResult<void> walked = co_await walkPages<YouTubeResponses::PlaylistList>(
        Walk<YouTubeResponses::PlaylistList>{
            [] { return QStringLiteral("playlists"); },
            {{QStringLiteral("part"), QStringLiteral("snippet,contentDetails")},
             {QStringLiteral("mine"), QStringLiteral("true")},
             {QStringLiteral("maxResults"), QString::number(YouTubeCatalogPolicy::pageSize)}},
            YouTubeCatalogPolicy::maxPages, true, "playlists", &YouTubeResponses::decodePlaylistList,
            [&](const YouTubeResponses::PlaylistList& page) {
                for (const YouTubeResponses::PlaylistItem& item : page.items) {
                    playlists.append(YouTubeCatalogPolicy::playlist(item, nowSeconds()));
                }
            }},
        accessToken, alive);
    if (!walked) {
        co_return failWith(walked.error());
    }
    co_return playlists;
}

// Expects an access token already obtained, so that fetchPlaylistsWithItems can use one for many
// playlists. Entries that yield no track are left out.
QCoro::Task<YouTubeResult<QList<Track>>> YouTubeAPIService::fetchPlaylistItems(QString playlistId,
                                                                                QString accessToken,
                                                                                std::stop_token alive)
{
    QList<Track> tracks;
    YouTubeResult<void> walked = co_await walkPages<YouTubeResponses::PlaylistItems>(
        Walk<YouTubeResponses::PlaylistItems>{
            [] { return QStringLiteral("playlistItems"); },
            {{QStringLiteral("part"), QStringLiteral("snippet")},
             {QStringLiteral("playlistId"), playlistId},
             {QStringLiteral("maxResults"), QString::number(YouTubeCatalogPolicy::pageSize)}},
            YouTubeCatalogPolicy::maxPages, true, "playlist items", &YouTubeResponses::decodePlaylistItems,
            [&](const YouTubeResponses::PlaylistItems& page) {
                for (const YouTubeResponses::PlaylistEntry& entry : page.items) {
                    if (std::optional<Track> track =
                            YouTubeCatalogPolicy::playlistEntryTrack(entry, services_.endpoints.thumbnailHost)) {
                        tracks.append(std::move(*track));
                    }
                }
            }},
        accessToken, alive);
    if (!walked) {
        co_return failWith(walked.error());
    }
    co_return tracks;
}

// The two special forms are tested first; otherwise they would be sent to YouTube as playlist ids.
// Each of them obtains its own access token, so one is requested here only for a real playlist.
QCoro::Task<YouTubeResult<QList<Track>>> YouTubeAPIService::fetchTracks(QString playlistId)
{
    if (playlistId == QLatin1String("yt-liked")) {
        co_return co_await fetchLikedVideos();
    }
    if (playlistId.startsWith(QLatin1String("yt-chart-"))) {
        // "yt-chart-" has 9 characters, so "yt-chart-US" leaves "US". With nothing after the
        // prefix an empty region goes to fetchChart.
        YouTubeResult<Chart> chart = co_await fetchChart(playlistId.mid(9));
        if (!chart) {
            co_return failWith(chart.error());
        }
        co_return chart->items;
    }
    const std::stop_token alive = lifetime_.get_token();
    YouTubeResult<QString> access = co_await accessToken(alive);
    if (!access) {
        co_return failWith(access.error());
    }
    co_return co_await fetchPlaylistItems(playlistId, *access, alive);
}

QCoro::Task<YouTubeResult<void>> YouTubeAPIService::signIn(std::stop_token token)
{
    const std::stop_token alive = lifetime_.get_token();
    // The caller's token can stop the sign-in itself; the object's lifetime is only checked once
    // that has ended.
    YouTubeResult<StoredOAuthToken> signedIn = co_await services_.oauth.signIn(token);
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!signedIn) {
        co_return failWith(signedIn.error());
    }
    // Reached only after a successful sign-in, so a failed or cancelled attempt leaves the current
    // allowance as it was.
    services_.allowance.reset();
    co_return YouTubeResult<void>{};
}

QCoro::Task<Result<void>> YouTubeAPIService::signOut()
{
    // Reset before the wait, while the object surely exists; nothing of it is touched afterwards,
    // so no lifetime check is needed. The allowance therefore starts afresh even if the sign-out
    // then fails.
    services_.allowance.reset();
    co_return co_await services_.oauth.signOut();
}

} // namespace larkspin

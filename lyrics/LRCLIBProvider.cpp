/*
 * Fetches synced lyrics for a track from LRCLIB over HTTP. fetchLyrics tries exactLookup first
 * when the context allows it and otherwise, or when that settles nothing, walks through the
 * queries of searchLyrics; LRCLIBMatchPolicy judges the replies of both. Each request goes through
 * send, which takes a turn at the shared gate, then sendHoldingGate, which handles back-off and
 * the app id, and finally perform, which calls the transport. The gate also remembers throttling
 * and a refused app id, so these outlast a single lookup. Cancellation travels as its own error
 * and must never be treated as a failed request, or a stopped lookup would go on searching.
 */
#include "lyrics/LRCLIBProvider.h"

#include "logging/LogService.h"
#include "titles/TitleCleaner.h"
#include "lyrics/LRCParser.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "net/HttpTransfer.h"
#include "lyrics/LyricsLatinEntryPolicy.h"
#include "lyrics/LyricsProviderError.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cmath>

#ifndef LARKSPIN_LRCLIB_APP_ID
// Lets configuredAppID compile when the build sets no id, since QStringLiteral needs a literal.
#define LARKSPIN_LRCLIB_APP_ID ""
#endif

namespace larkspin {

namespace {

const QString kCategory = QStringLiteral("lyrics");
const QString kProductAddress = QStringLiteral("https://larkspin.app");

void log(const QString& message) { LogService::shared().log(message, kCategory); }

tl::unexpected<Error> cancelled() { return tl::unexpected(LyricsCancellation::error()); }

// Cleaning may strip a title down to nothing; the uncleaned text then still gives something to
// look up.
QString cleanedOr(const QString& cleaned, const QString& fallback) { return cleaned.isEmpty() ? fallback : cleaned; }

// Joins as text because the query is already percent-encoded. Trailing slashes are cut since each
// path brings its own leading one.
QString joinedURL(const QUrl& base, const QString& pathAndQuery)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text + pathAndQuery;
}

// The encoded bytes are plain ASCII, so Latin-1 loses nothing. "Rock & Roll" becomes
// "Rock%20%26%20Roll"; a bare & would end the parameter early.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

bool isThrottling(int status) { return status == 429 || status == 503; }

// The default transport. It turns each kind of HTTP failure into an error the lyrics code knows
// and keeps cancellation apart from the rest. Request and token are taken by value so that they
// live in the coroutine while it is suspended; network and clock are references and must outlive
// it.
QCoro::Task<Result<HttpReply>> fetch(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                                    std::stop_token token)
{
    HttpOptions options;
    options.limits = HttpLimits{1'500'000, std::chrono::seconds(18), std::chrono::seconds(25)};
    HttpResult reply = co_await Http::get(network, std::move(request), clock, std::move(token), std::move(options));
    if (reply) {
        co_return std::move(*reply);
    }
    switch (reply.error().kind) {
    case HttpFailure::Kind::cancelled:
        co_return cancelled();
    case HttpFailure::Kind::tooLarge:
        co_return tl::unexpected(LyricsProviderError::responseTooLarge().toError());
    case HttpFailure::Kind::timedOut:
        co_return tl::unexpected(LyricsProviderError::network(QStringLiteral("timed-out")).toError());
    case HttpFailure::Kind::notHttp:
        co_return tl::unexpected(LyricsProviderError::invalidResponse().toError());
    case HttpFailure::Kind::redirectRefused:
    case HttpFailure::Kind::transport:
        break;
    }
    co_return tl::unexpected(LyricsProviderError::network(reply.error().networkErrorName()).toError());
}

} // namespace

LRCLIBProvider::LRCLIBProvider(QNetworkAccessManager& network, LRCLIBRequestGate& gate, Clock& clock,
                               Options options)
    : gate_(gate), clock_(clock), baseURL_(std::move(options.baseURL))
{
    // An app id given as empty text still overrides the build's id, and no app id header is then
    // sent.
    appID_ = options.appID.value_or(configuredAppID()).trimmed();
    if (options.transport) {
        transport_ = std::move(options.transport);
    } else {
        // Not a coroutine itself: it only hands back the task of fetch, so a running request
        // doesn't depend on this lambda staying alive.
        transport_ = [&network, &clock](QNetworkRequest request, std::stop_token token) {
            return fetch(network, std::move(request), clock, std::move(token));
        };
    }
}

LRCLIBProvider::~LRCLIBProvider() = default;

QUrl LRCLIBProvider::defaultBaseURL() { return QUrl(QStringLiteral("https://lrclib.net")); }

QString LRCLIBProvider::configuredAppID() { return QStringLiteral(LARKSPIN_LRCLIB_APP_ID).trimmed(); }

// Builds the query for an exact lookup, or nothing if title, artist or a usable duration is
// missing; fetchLyrics then goes straight to searching.
std::optional<LRCLIBMatchPolicy::ExactQuery> LRCLIBProvider::exactQuery(const LyricsTrackContext& context)
{
    if (!context.duration || !std::isfinite(*context.duration) || *context.duration <= 0) {
        return std::nullopt;
    }
    const double rounded = std::round(*context.duration);
    // Checked after rounding, on the value that is sent: 0.4 s rounds to 0 and is refused, 3600.4
    // s rounds to 3600 and is accepted. The finite test above keeps the later conversion to an
    // integer defined.
    if (rounded < 1 || rounded > 3600) {
        return std::nullopt;
    }
    QString title;
    QString artist;
    switch (context.source) {
    // The raw title is split into track and artist here, so the artist may come from the title
    // text. YouTube Music cleans the two fields separately, and other sources are only trimmed.
    case LyricsSource::youtube: {
        QString raw = context.rawTitle.trimmed();
        if (raw.isEmpty()) {
            raw = context.title.trimmed();
        }
        const auto split = TitleCleaner::youtubeTrackAndArtist(raw, context.artist);
        artist = split.displayArtist.trimmed();
        title = cleanedOr(TitleCleaner::cleanYouTubeTitle(split.track), split.track).trimmed();
        break;
    }
    case LyricsSource::youtubeMusic:
        title = cleanedOr(TitleCleaner::cleanYouTubeTitle(context.title), context.title).trimmed();
        artist = TitleCleaner::cleanYouTubeArtist(context.artist).trimmed();
        break;
    default:
        title = context.title.trimmed();
        artist = context.artist.value_or(QString()).trimmed();
        break;
    }
    if (title.isEmpty() || artist.isEmpty()) {
        return std::nullopt;
    }
    std::optional<QString> album;
    if (context.album && !context.album->trimmed().isEmpty()) {
        album = context.album->trimmed();
    }
    return LRCLIBMatchPolicy::ExactQuery{title, artist, album, qint64(rounded)};
}

std::optional<QUrl> LRCLIBProvider::exactLookupURL(const QUrl& baseURL, const LRCLIBMatchPolicy::ExactQuery& query)
{
    QStringList pairs{QStringLiteral("track_name=") + encoded(query.track),
                      QStringLiteral("artist_name=") + encoded(query.artist)};
    if (query.album && !query.album->isEmpty()) {
        pairs.append(QStringLiteral("album_name=") + encoded(*query.album));
    }
    pairs.append(QStringLiteral("duration=") + QString::number(query.durationSeconds));
    // Strict mode refuses a malformed address instead of repairing it, and the scheme test catches
    // a base URL without one.
    const QUrl url(joinedURL(baseURL, QStringLiteral("/api/get?") + pairs.join(QLatin1Char('&'))), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Queries in the order they are tried: the title with its artist first, the raw title alone last.
// Duplicates are dropped after trimming, so each costs one request at most. If both titles clean
// to "Song" and the raw one is "Song" too, an artist leaves two queries and no artist leaves one.
QList<LRCLIBProvider::SearchQuery> LRCLIBProvider::searchQueries(const LyricsTrackContext& context)
{
    const QString title = cleanedOr(TitleCleaner::cleanYouTubeTitle(context.title), context.title);
    const QString rawTitle = cleanedOr(TitleCleaner::cleanYouTubeTitle(context.rawTitle), context.rawTitle);
    const QString artist = TitleCleaner::cleanYouTubeArtist(context.artist);
    const QList<SearchQuery> candidates{
        {title, artist}, {title, std::nullopt}, {rawTitle, artist}, {context.rawTitle, std::nullopt}};
    QList<SearchQuery> queries;
    for (const SearchQuery& c : candidates) {
        SearchQuery q{c.title.trimmed(), std::nullopt};
        if (q.title.isEmpty()) {
            continue;
        }
        if (c.artist && !c.artist->trimmed().isEmpty()) {
            q.artist = c.artist->trimmed();
        }
        if (!queries.contains(q)) {
            queries.append(q);
        }
    }
    return queries;
}

QNetworkRequest LRCLIBProvider::makeRequest(const QUrl& url, const std::optional<QString>& appID)
{
    QNetworkRequest request = Http::makeGetRequest(url);
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) {
        version = QStringLiteral("0");
    }
    const QByteArray agent = QStringLiteral("Larkspin/%1 (%2)").arg(version, kProductAddress).toUtf8();
    request.setRawHeader("User-Agent", agent);
    request.setRawHeader("X-User-Agent", agent);
    request.setRawHeader("Accept", "application/json");
    // The header is left out altogether when there is no id, which is also how the retry after a
    // 401 is sent.
    if (appID && !appID->isEmpty()) {
        request.setRawHeader("Lrclib-App-Id", appID->toUtf8());
    }
    return request;
}

// Marks the result as synced without looking at the lines, so callers must pass lines parsed from
// synced lyrics and check first that there are some. An empty artist or a duration that isn't
// positive stays unset.
LyricsResult LRCLIBProvider::resultFrom(const LRCLIBRecord& record, QList<LyricLine> lines)
{
    LyricsResult result;
    result.title = record.trackName;
    if (!record.artistName.isEmpty()) {
        result.artist = record.artistName;
    }
    if (record.duration && *record.duration > 0) {
        result.duration = record.duration;
    }
    result.provider = LyricsProvider::lrclib;
    result.lines = std::move(lines);
    result.isSynced = true;
    return result;
}

// A result without a value means that no lyrics were found, while an error means that the lookup
// failed or was cancelled. The context is taken by value because it is needed again after the
// exact lookup has been awaited.
QCoro::Task<LyricsFetchResult> LRCLIBProvider::fetchLyrics(LyricsTrackContext context, std::stop_token token)
{
    const auto query = exactQuery(context);
    if (!query) {
        co_return co_await searchLyrics(context, token);
    }
    const auto exact = co_await exactLookup(*query, token);
    if (!exact) {
        co_return tl::unexpected(exact.error()); // only cancellation
    }
    switch (exact->kind) {
    case ExactKind::instrumental:
        // An instrumental match is a final answer: searching on could only bring up lyrics of
        // another recording.
        co_return std::optional<LyricsResult>();
    case ExactKind::fallThrough:
        co_return co_await searchLyrics(context, token);
    case ExactKind::found:
        break;
    }
    if (exact->isLatinScript) {
        co_return exact->result;
    }
    // The exact record isn't in Latin letters, so a search follows that may bring a Latin partner
    // along. The exact result is kept in reserve: a failed or empty search falls back to it, and
    // only cancellation discards it. A search hit replaces it even when it has no Latin lines.
    auto searched = co_await searchLyrics(context, token);
    if (!searched) {
        if (LyricsCancellation::isCancellation(searched.error())) {
            co_return cancelled();
        }
        co_return exact->result;
    }
    co_return *searched ? *searched : exact->result;
}

// Turns every failure except cancellation into fallThrough, so a bad address, a network error or
// an unsuitable status leads on to the search. A throttled reply does too, but the gate has noted
// it by then and the search waits out the back-off.
QCoro::Task<Result<LRCLIBProvider::ExactOutcome>> LRCLIBProvider::exactLookup(LRCLIBMatchPolicy::ExactQuery query,
                                                                              std::stop_token token)
{
    const auto url = exactLookupURL(baseURL_, query);
    if (!url) {
        co_return ExactOutcome{};
    }
    const auto reply = co_await send(*url, token);
    if (!reply) {
        if (LyricsCancellation::isCancellation(reply.error())) {
            co_return cancelled();
        }
        log(QStringLiteral("lrclib exact lookup failed (%1); searching instead").arg(reply.error().code));
        co_return ExactOutcome{};
    }
    // The stop may have come while the reply was on its way; the body of a stale lookup isn't
    // decoded.
    if (token.stop_requested()) {
        co_return cancelled();
    }
    const auto [decision, record] = LRCLIBMatchPolicy::exactRecord(reply->status, reply->body, query);
    switch (decision.kind) {
    case LRCLIBMatchPolicy::ExactDecisionKind::instrumental:
        log(QStringLiteral("lrclib exact match is instrumental"));
        co_return ExactOutcome{ExactKind::instrumental, std::nullopt, false};
    case LRCLIBMatchPolicy::ExactDecisionKind::fallThrough:
        co_return ExactOutcome{};
    case LRCLIBMatchPolicy::ExactDecisionKind::synced:
        break;
    }
    if (!record || !record->syncedLyrics) {
        co_return ExactOutcome{};
    }
    // exactRecord returns the record but not its parsed lines, so the text is parsed again here.
    QList<LyricLine> lines = LRCParser::parse(*record->syncedLyrics);
    if (lines.isEmpty()) {
        co_return ExactOutcome{};
    }
    const bool latin = LyricsLatinEntryPolicy::isLatin(*record->syncedLyrics);
    co_return ExactOutcome{ExactKind::found, resultFrom(*record, std::move(lines)), latin};
}

// Stops at the first query that yields a usable record. A query without a match moves on to the
// next, but a failed request ends the whole search with its error, so a throttled or unreachable
// service isn't asked again for the remaining queries.
QCoro::Task<LyricsFetchResult> LRCLIBProvider::searchLyrics(LyricsTrackContext context, std::stop_token token)
{
    for (const SearchQuery& query : searchQueries(context)) {
        if (token.stop_requested()) {
            co_return cancelled();
        }
        auto records = co_await search(query, token);
        if (!records) {
            co_return tl::unexpected(records.error());
        }
        // The artist passed is the query's own, so a query by title alone falls under the stricter
        // rules and can pick nothing if the context has no duration. The duration goes in
        // unrounded, unlike in the exact lookup.
        const auto pick = LRCLIBMatchPolicy::selectBestRecord(*records, query.title, query.artist, context.duration);
        if (!pick || !pick->best.syncedLyrics) {
            continue;
        }
        QList<LyricLine> lines = LRCParser::parse(*pick->best.syncedLyrics);
        if (lines.isEmpty()) {
            continue;
        }
        LyricsResult result = resultFrom(pick->best, std::move(lines));
        if (pick->latin && pick->latin->syncedLyrics) {
            QList<LyricLine> latinLines = LRCParser::parse(*pick->latin->syncedLyrics);
            if (!latinLines.isEmpty()) {
                for (LyricLine& line : latinLines) {
                    // Both sets of lines come from the same parser; the suffix keeps the ids of
                    // the Latin ones apart from those of the main lines.
                    line.id += QStringLiteral("-en");
                }
                result.latinEntryLines = std::move(latinLines);
            }
        }
        co_return std::optional<LyricsResult>(std::move(result));
    }
    co_return std::optional<LyricsResult>();
}

QCoro::Task<Result<QList<LRCLIBRecord>>> LRCLIBProvider::search(SearchQuery query, std::stop_token token)
{
    QString pathAndQuery = QStringLiteral("/api/search?track_name=") + encoded(query.title);
    if (query.artist && !query.artist->isEmpty()) {
        pathAndQuery += QStringLiteral("&artist_name=") + encoded(*query.artist);
    }
    const QUrl url(joinedURL(baseURL_, pathAndQuery), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        co_return tl::unexpected(LyricsProviderError::invalidRequest().toError());
    }
    const auto reply = co_await send(url, token);
    if (!reply) {
        co_return tl::unexpected(reply.error());
    }
    if (token.stop_requested()) {
        co_return cancelled();
    }
    // Must come before the general status test, which would report throttling as an invalid
    // response. The code keeps the status, as in "lrclib-http-429".
    if (isThrottling(reply->status)) {
        co_return tl::unexpected(
            LyricsProviderError::network(QStringLiteral("lrclib-http-%1").arg(reply->status)).toError());
    }
    if (reply->status < 200 || reply->status > 299) {
        co_return tl::unexpected(LyricsProviderError::invalidResponse().toError());
    }
    auto decoded = LRCLIBRecordArray::fromBody(reply->body);
    if (!decoded) {
        co_return tl::unexpected(LyricsProviderError::invalidResponse().toError());
    }
    // Malformed records are left out without failing the reply. The total is the sum of both: 2
    // skipped and 18 decoded are logged as 2 of 20.
    if (decoded->skippedCount > 0) {
        log(QStringLiteral("lrclib skipped %1 malformed record(s) of %2")
                .arg(decoded->skippedCount)
                .arg(decoded->skippedCount + decoded->elements.size()));
    }
    co_return std::move(decoded->elements);
}

// Holds one turn at the gate for the whole exchange, including the back-off wait and a retry
// without the app id. Every return after acquire has to release exactly once, or later requests
// would keep waiting for a turn.
QCoro::Task<Result<HttpReply>> LRCLIBProvider::send(QUrl url, std::stop_token token)
{
    if (token.stop_requested()) {
        co_return cancelled();
    }
    co_await gate_.acquire();
    // A lookup that went stale while it queued gives its turn away at once.
    if (token.stop_requested()) {
        gate_.release();
        co_return cancelled();
    }
    auto reply = co_await sendHoldingGate(std::move(url), token);
    gate_.release();
    co_return reply;
}

// Call only while holding the gate. The reply goes back whatever its status; callers judge that
// themselves.
QCoro::Task<Result<HttpReply>> LRCLIBProvider::sendHoldingGate(QUrl url, std::stop_token token)
{
    const auto ready = co_await gate_.waitOutBackoff(token);
    if (!ready) {
        co_return tl::unexpected(ready.error());
    }
    // Fixed before sending, so that a 401 is blamed on the id only if this request carried one.
    // The refusal is kept in the gate, and later requests through it leave the id out from the
    // start.
    const bool sendsAppID = !appID_.isEmpty() && !gate_.appIDRejected();
    auto reply = co_await perform(makeRequest(url, sendsAppID ? std::optional(appID_) : std::nullopt), token);
    if (reply && reply->status == 401 && sendsAppID) {
        gate_.setAppIDRejected();
        log(QStringLiteral("lrclib refused the app id (401); continuing without it"));
        if (token.stop_requested()) {
            co_return cancelled();
        }
        reply = co_await perform(makeRequest(url, std::nullopt), token);
    }
    // Placed after the retry so that it sees the final reply, whichever request produced it. The
    // delay is noted for the next request; this one isn't repeated.
    if (reply && isThrottling(reply->status)) {
        const double delay = gate_.noteThrottled(reply->status, reply->header(QStringLiteral("retry-after")));
        log(QStringLiteral("lrclib %1: backing off %2 s").arg(reply->status).arg(delay, 0, 'f', 1));
    }
    co_return reply;
}

QCoro::Task<Result<HttpReply>> LRCLIBProvider::perform(QNetworkRequest request, std::stop_token token)
{
    auto reply = co_await transport_(std::move(request), token);
    // A transport passed in through the options may fail with errors of its own. They are wrapped
    // as network errors so that callers meet only cancellation and provider errors.
    if (!reply && !LyricsCancellation::isCancellation(reply.error())
        && !LyricsProviderError::fromError(reply.error())) {
        co_return tl::unexpected(LyricsProviderError::network(reply.error().code).toError());
    }
    // A provider failure that arrives once a stop was requested counts as cancellation, so nobody
    // falls back to further requests.
    if (!reply && token.stop_requested()) {
        co_return cancelled();
    }
    co_return reply;
}

} // namespace larkspin

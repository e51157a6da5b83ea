/*
 * Sends the planned queries one at a time and keeps the highest-scoring song. search walks the
 * queries for each country and hands them to fetch, which makes the request, reads the reply and
 * scores its songs. fetch reports the match and the readability of the reply separately, and
 * search joins the latter into complete, which stays false once a single reply was unreadable.
 */
#include "artwork/ItunesSearchService.h"

#include "artwork/ArtworkHttp.h"

#include <QSet>

namespace larkspin {

namespace {
// Twelve songs of metadata are a few kilobytes; this is generous.
constexpr qint64 kMaxReplyBytes = 2LL * 1024 * 1024;
} // namespace

// The network manager and the clock are held by reference, so they must outlive the service and
// any search still running.
ItunesSearchService::ItunesSearchService(QNetworkAccessManager& network, Clock& clock,
                                         ArtworkEndpoints endpoints)
    : network_(network), clock_(clock), endpoints_(std::move(endpoints))
{
}

QCoro::Task<ItunesSearchService::Outcome> ItunesSearchService::search(QString title,
                                                                      std::optional<QString> artist,
                                                                      std::stop_token stop)
{
    const auto plan = ItunesSearchPolicy::planSearch(title, artist);
    if (!plan) {
        co_return Outcome{};
    }
    Outcome result;
    std::optional<ScoredItunesMatch>& best = result.best;
    for (const QString& country : ItunesSearchPolicy::countries()) {
        // Starts empty for each country, as the same text can find other songs there. Within a
        // country, queries that differ only in case are sent once.
        QSet<QString> tried;
        for (const QString& query : plan->queries) {
            if (query.isEmpty()) {
                continue;
            }
            const QString key = query.toLower();
            if (tried.contains(key)) {
                continue;
            }
            tried.insert(key);
            if (stop.stop_requested()) {
                // The best match so far is still handed back, but marked as coming from an
                // unfinished search.
                result.complete = false;
                co_return result;
            }
            auto [found, readable] =
                co_await fetch(query, country, plan->expectedTitle, plan->expectedArtist, stop);
            result.complete = result.complete && readable;
            if (found && (!best || found->score > best->score)) {
                best = found;
            }
            // Only a search with an artist can stop here: without one the score peaks at 90 + 45 +
            // 4 = 139. That is still enough to skip the second country below.
            if (best && best->score >= ItunesSearchPolicy::kStopAt) {
                co_return result;
            }
        }
        if (best && best->score >= ItunesSearchPolicy::kSkipSecondCountryAt) {
            co_return result;
        }
    }
    co_return result;
}

QCoro::Task<std::pair<std::optional<ScoredItunesMatch>, bool>> ItunesSearchService::fetch(
    QString query, QString country, QString expectedTitle, std::optional<QString> expectedArtist,
    std::stop_token stop)
{
    const QUrl url = ItunesSearchPolicy::searchUrl(endpoints_.itunesSearch, query, country);
    if (!url.isValid()) {
        // No request went out, so none failed to get an answer, and the outcome stays complete.
        co_return std::pair{std::optional<ScoredItunesMatch>(), true};
    }
    ArtworkHttp::Limits limits;
    limits.timeout = std::chrono::milliseconds(4000);
    limits.maxBytes = kMaxReplyBytes;
    limits.plainHttpHosts = endpoints_.plainHttpHosts;
    const auto reply = co_await ArtworkHttp::get(network_, clock_, QNetworkRequest(url), limits, stop);
    // A failed request and an unreadable body end up in the same Result, so both are reported as
    // false. A readable reply without a good enough song is reported as true.
    const auto items = reply ? ItunesSearchPolicy::parseResponse(reply->body)
                             : Result<QList<ItunesSearchPolicy::Item>>(tl::unexpected(reply.error()));
    if (!items) {
        co_return std::pair{std::optional<ScoredItunesMatch>(), false};
    }
    const auto best = ItunesSearchPolicy::bestMatch(*items, expectedTitle, expectedArtist);
    if (!best) {
        co_return std::pair{std::optional<ScoredItunesMatch>(), true};
    }
    auto match = ItunesSearchPolicy::buildMatch((*items)[best->index], country,
                                                endpoints_.appleMusicWebBase);
    if (!match) {
        co_return std::pair{std::optional<ScoredItunesMatch>(), true};
    }
    co_return std::pair{std::optional(ScoredItunesMatch{*match, best->score}), true};
}

} // namespace larkspin

/*
 * Sends the Web API calls and decodes their replies. The public calls describe an Endpoint, and
 * requestData gets a token, sends the request and lets SpotifyWebAPIPolicy judge the reply as
 * done, failed or worth another attempt. Calls that have an older and a newer address go through
 * familyRequest, which tries the older first and remembers the families that have moved. decoded
 * or withoutBody then turns the body into the typed result, with failures passed on as values.
 * Destroying the client stops its running calls, which test for that after each wait before they
 * touch a member again.
 */
#include "sources/spotify/SpotifyWebAPI.h"

#include "net/HttpTransfer.h"
#include "sources/spotify/SpotifyAuthPolicy.h"

#include <QNetworkRequest>

#include <optional>

namespace larkspin {

namespace Policy = SpotifyWebAPIPolicy;

namespace {

const QString kCancelled = QStringLiteral("cancelled");

QString decimal(int number) { return QString::number(number); }

// What a transport failure reads as in the error: a code, never the
// network layer's sentence, which may hold the address and so the query.
QString transportText(const HttpFailure& failure)
{
    switch (failure.kind) {
    case HttpFailure::Kind::cancelled:
        return kCancelled;
    case HttpFailure::Kind::timedOut:
        return QStringLiteral("timed_out");
    case HttpFailure::Kind::tooLarge:
        return QStringLiteral("response_too_large");
    case HttpFailure::Kind::redirectRefused:
        return QStringLiteral("redirect_refused");
    case HttpFailure::Kind::notHttp:
        return QStringLiteral("invalid_response");
    case HttpFailure::Kind::transport:
        // This kind has no fixed code of its own and takes the network error's name below.
        break;
    }
    return failure.networkErrorName();
}

// A failed request passes its error through unchanged, and decode runs only on a body that
// arrived.
template <typename T, typename Decode>
SpotifyResult<T> decoded(const SpotifyResult<QByteArray>& body, Decode decode)
{
    if (!body) {
        return spotifyFailure(body.error());
    }
    Result<T> value = decode(*body);
    if (!value) {
        // The decoder's own error is replaced by a fixed code, so nothing of the reply reaches the
        // error text.
        return spotifyFailure(SpotifyAPIError::transient(QStringLiteral("decode_failed")));
    }
    return std::move(*value);
}

// For calls where success is the whole answer: the content of the body is ignored.
SpotifyResult<void> withoutBody(const SpotifyResult<QByteArray>& body)
{
    if (!body) {
        return spotifyFailure(body.error());
    }
    return {};
}

// offset counts items, not pages, so the next page starts at the old offset plus the number of
// items received.
Policy::QueryItems page(int offset)
{
    return {{QStringLiteral("limit"), decimal(Policy::pageLimit)}, {QStringLiteral("offset"), decimal(offset)}};
}

} // namespace

SpotifyWebAPI::SpotifyWebAPI(Config config) : config_(std::move(config)) {}

SpotifyWebAPI::~SpotifyWebAPI()
{
    // Running coroutines hold copies of this token, whose shared state outlives the client, so
    // they still see the stop after the members are gone.
    lifetime_.request_stop();
}

QCoro::Task<SpotifyResult<QByteArray>> SpotifyWebAPI::requestData(Endpoint endpoint, std::stop_token stop)
{
    // Copied, so that no step after a wait needs the client.
    const std::stop_token lifetime = lifetime_.get_token();
    const QUrl base = config_.apiBase;
    // The network manager and the clock are references, not copies, so both must outlive a call
    // that is still running, even when the client does not.
    QNetworkAccessManager& network = config_.network;
    Clock& clock = config_.clock;
    const TokenProvider tokenProvider = config_.tokenProvider;
    const Random random = config_.random;

    const std::optional<QUrl> url = Policy::buildURL(base, endpoint.path, endpoint.query);
    // Checked before a token is requested, so the bearer token is never put on a request to an
    // origin that is not allowed.
    if (!url || !SpotifyAuthPolicy::isAllowedOrigin(*url)) {
        co_return spotifyFailure(SpotifyAPIError::transient(QStringLiteral("invalid_url")));
    }
    // The caller's stop and the client's end both end the transfer.
    std::stop_source call;
    // call is declared before both callbacks and so outlives them. If a token has already been
    // stopped, its callback runs at once in the constructor.
    const std::stop_callback onCallerStop(stop, [&call] { call.request_stop(); });
    const std::stop_callback onClientEnd(lifetime, [&call] { call.request_stop(); });

    int attempt = 1;
    bool refreshForced = false;
    bool forceRefresh = false;
    while (true) {
        // Asked for on each attempt, since the token may have been refreshed since the last one.
        const SpotifyResult<QString> token = co_await tokenProvider(forceRefresh);
        // Only the client's end is tested here; a caller's stop reaches the transfer and the pause
        // through the token of call.
        if (lifetime.stop_requested()) {
            co_return spotifyFailure(SpotifyAPIError::transient(kCancelled));
        }
        if (!token) {
            co_return spotifyFailure(token.error());
        }
        QNetworkRequest request = Http::makeGetRequest(*url);
        // Qt must not follow a redirect by itself, because the request carries the bearer token.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
        if (endpoint.method != "GET") {
            request.setRawHeader("Content-Type", "application/json");
        }
        HttpOptions options;
        options.limits.maxBytes = Policy::bodyCap;
        // Both timeouts apply to a single attempt, so a call with retries and pauses can last
        // longer than requestTimeout.
        options.limits.idleTimeout = Policy::requestTimeout;
        options.limits.totalTimeout = Policy::requestTimeout;
        QCoro::Task<HttpResult> transfer =
            endpoint.method == "GET" ? Http::get(network, request, clock, call.get_token(), options)
                                     : Http::send(network, request, endpoint.method, clock, call.get_token(), options);
        const HttpResult reply = co_await std::move(transfer);
        if (lifetime.stop_requested()) {
            co_return spotifyFailure(SpotifyAPIError::transient(kCancelled));
        }
        Policy::Step step;
        if (!reply) {
            // An oversized reply fails at once and is not offered to the policy for a retry.
            if (reply.error().kind == HttpFailure::Kind::tooLarge) {
                co_return spotifyFailure(SpotifyAPIError::transient(transportText(reply.error())));
            }
            step = Policy::judgeTransportFailure(transportText(reply.error()), attempt);
        } else {
            // refreshForced tells the policy that this call has already used a forced token
            // refresh.
            step = Policy::judgeStatus(reply->status, reply->header(QStringLiteral("retry-after")), reply->body,
                                       attempt, refreshForced);
        }
        switch (step.kind) {
        case Policy::Step::Kind::done:
            co_return reply->body;
        case Policy::Step::Kind::fail:
            co_return spotifyFailure(step.error);
        case Policy::Step::Kind::refreshAndRetry:
            // refreshForced stays set for the rest of the call, while forceRefresh is dropped
            // after the next pause. If attempt 1 asks for a refresh, attempt 2 follows at once
            // with a forced token; if that one asks for a pause, attempt 3 uses an ordinary token
            // again.
            refreshForced = true;
            forceRefresh = true;
            ++attempt;
            continue;
        case Policy::Step::Kind::retryAfterPause:
            // Leaves only the switch, so this case alone reaches the pause below.
            break;
        }
        // A cancelled pause ends at once and the retry goes ahead.
        co_await clock.sleep(Policy::retryPause(attempt, random ? random() : 0.0), call.get_token());
        if (lifetime.stop_requested()) {
            co_return spotifyFailure(SpotifyAPIError::transient(kCancelled));
        }
        ++attempt;
        forceRefresh = false;
    }
}

QCoro::Task<SpotifyResult<QByteArray>> SpotifyWebAPI::familyRequest(Family family, Endpoint older, Endpoint newer,
                                                                    std::stop_token stop)
{
    // Copied before the first wait, so that the tests below can tell whether migratedFamilies_ and
    // config_ still exist.
    const std::stop_token lifetime = lifetime_.get_token();
    if (migratedFamilies_.count(family) > 0) {
        co_return co_await requestData(std::move(newer), stop);
    }
    const SpotifyResult<QByteArray> first = co_await requestData(older, stop);
    // The newer address is tried only when the older one is reported as retired. A success or
    // another error is final, so a write that went through is not sent twice.
    if (lifetime.stop_requested() || first || !Policy::isRetiredEndpoint(first.error())) {
        co_return first;
    }
    const SpotifyResult<QByteArray> second = co_await requestData(newer, stop);
    // The family is marked as moved only after the newer address has succeeded. After a failure
    // the next call starts with the older one again.
    if (lifetime.stop_requested() || !second) {
        co_return second;
    }
    // insert reports true only for the first entry, so calls running side by side log the move
    // once.
    if (migratedFamilies_.insert(family).second && config_.log) {
        config_.log(Policy::retiredLine(first.error().text, older.path, newer.path));
    }
    co_return second;
}

QCoro::Task<SpotifyResult<SpotifyUserProfile>> SpotifyWebAPI::currentUserProfile(std::stop_token stop)
{
    const SpotifyResult<QByteArray> body = co_await requestData({"GET", QStringLiteral("me"), {}}, stop);
    co_return decoded<SpotifyUserProfile>(body, SpotifyWebAPIModels::decodeUserProfile);
}

QCoro::Task<SpotifyResult<SpotifyPage<SpotifyPlaylistObject>>> SpotifyWebAPI::playlists(int offset,
                                                                                        std::stop_token stop)
{
    const SpotifyResult<QByteArray> body =
        co_await requestData({"GET", QStringLiteral("me/playlists"), page(offset)}, stop);
    co_return decoded<SpotifyPage<SpotifyPlaylistObject>>(body, SpotifyWebAPIModels::decodePlaylistPage);
}

QCoro::Task<SpotifyResult<SpotifyPage<SpotifySavedTrackItem>>> SpotifyWebAPI::likedSongs(int offset,
                                                                                         std::stop_token stop)
{
    const SpotifyResult<QByteArray> body = co_await requestData({"GET", QStringLiteral("me/tracks"), page(offset)}, stop);
    co_return decoded<SpotifyPage<SpotifySavedTrackItem>>(body, SpotifyWebAPIModels::decodeSavedTrackPage);
}

QCoro::Task<SpotifyResult<SpotifyPage<SpotifyPlaylistTrackItem>>>
SpotifyWebAPI::playlistTracks(QString playlistID, int offset, std::stop_token stop)
{
    const QString prefix = QStringLiteral("playlists/") + playlistID;
    // Both addresses get the same page, so an offset keeps its meaning when the family moves.
    const SpotifyResult<QByteArray> body =
        co_await familyRequest(Family::playlistItems, {"GET", prefix + QStringLiteral("/tracks"), page(offset)},
                               {"GET", prefix + QStringLiteral("/items"), page(offset)}, stop);
    co_return decoded<SpotifyPage<SpotifyPlaylistTrackItem>>(body, SpotifyWebAPIModels::decodePlaylistTrackPage);
}

QCoro::Task<SpotifyResult<QList<SpotifyTrackObject>>> SpotifyWebAPI::searchTracks(QString query, std::stop_token stop)
{
    const SpotifyResult<QByteArray> body = co_await requestData(
        {"GET", QStringLiteral("search"),
         {{QStringLiteral("q"), query},
          {QStringLiteral("type"), QStringLiteral("track")},
          {QStringLiteral("limit"), decimal(Policy::searchLimit)}}},
        stop);
    co_return decoded<QList<SpotifyTrackObject>>(body, SpotifyWebAPIModels::decodeSearchTracks);
}

QCoro::Task<SpotifyResult<QList<bool>>> SpotifyWebAPI::savedStates(QStringList trackIDs, std::stop_token stop)
{
    // No IDs means no flags, answered without a request.
    if (trackIDs.isEmpty()) {
        co_return QList<bool>{};
    }
    // The older address takes bare IDs joined by commas, such as "a,b", and the newer one a query
    // built from track URIs. Callers match the flags to trackIDs by position.
    const SpotifyResult<QByteArray> body = co_await familyRequest(
        Family::libraryContains,
        {"GET", QStringLiteral("me/tracks/contains"), {{QStringLiteral("ids"), trackIDs.join(QLatin1Char(','))}}},
        {"GET", QStringLiteral("me/library/contains"), {Policy::trackURIsQuery(trackIDs)}}, stop);
    co_return decoded<QList<bool>>(body, SpotifyWebAPIModels::decodeSavedFlags);
}

QCoro::Task<SpotifyResult<void>> SpotifyWebAPI::saveTrack(QString id, std::stop_token stop)
{
    // Shares Family::libraryWrites with removeSavedTrack, so once either finds the older address
    // retired, both go straight to the newer one. The saved-state reads have a family of their own
    // and find out separately.
    const SpotifyResult<QByteArray> body =
        co_await familyRequest(Family::libraryWrites, {"PUT", QStringLiteral("me/tracks"), {{QStringLiteral("ids"), id}}},
                               {"PUT", QStringLiteral("me/library"), {Policy::trackURIsQuery({id})}}, stop);
    co_return withoutBody(body);
}

QCoro::Task<SpotifyResult<void>> SpotifyWebAPI::removeSavedTrack(QString id, std::stop_token stop)
{
    const SpotifyResult<QByteArray> body = co_await familyRequest(
        Family::libraryWrites, {"DELETE", QStringLiteral("me/tracks"), {{QStringLiteral("ids"), id}}},
        {"DELETE", QStringLiteral("me/library"), {Policy::trackURIsQuery({id})}}, stop);
    co_return withoutBody(body);
}

} // namespace larkspin

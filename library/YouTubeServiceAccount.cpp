/*
 * Forwards the account's calls to three services held by reference, which must outlive this
 * object. Sign-in, sign-out and the catalogue go to the API service and the launch refresh to the
 * OAuth service, while the stored sign-in is read from the token store. It keeps no state of its
 * own.
 */
#include "library/YouTubeServiceAccount.h"

#include "signin/KeychainTokenStore.h"
#include "sources/youtube/GoogleOAuthService.h"
#include "sources/youtube/YouTubeAPIService.h"

namespace larkspin {

YouTubeServiceAccount::YouTubeServiceAccount(YouTubeAPIService& youtube, GoogleOAuthService& oauth,
                                             KeychainTokenStore& tokens)
    : youtube_(youtube)
    , oauth_(oauth)
    , tokens_(tokens)
{
}

QCoro::Task<YouTubeResult<void>> YouTubeServiceAccount::signIn(std::stop_token token)
{
    return youtube_.signIn(std::move(token));
}

void YouTubeServiceAccount::signOut()
{
    // The memory caches empty at once; the keyring's deletes follow on its queue.
    youtube_.signOut();
}

QCoro::Task<YouTubeResult<QList<Track>>> YouTubeServiceAccount::fetchLikedVideos(std::stop_token)
{
    return youtube_.fetchLikedVideos();
}

QCoro::Task<YouTubeResult<YouTubeAccount::Chart>> YouTubeServiceAccount::fetchChart(QString region, std::stop_token)
{
    // The service has a Chart type of its own, so the answer is awaited here and rebuilt field by
    // field; an error passes through unchanged.
    YouTubeResult<YouTubeAPIService::Chart> chart = co_await youtube_.fetchChart(std::move(region));
    if (!chart) {
        co_return tl::unexpected(chart.error());
    }
    co_return Chart{chart->region, chart->title, chart->items};
}

QCoro::Task<YouTubeResult<QList<Playlist>>> YouTubeServiceAccount::fetchPlaylistsWithItems(std::stop_token)
{
    return youtube_.fetchPlaylistsWithItems();
}

QCoro::Task<YouTubeResult<QList<Track>>> YouTubeServiceAccount::fetchTracks(QString playlistID, std::stop_token)
{
    return youtube_.fetchTracks(std::move(playlistID));
}

QCoro::Task<bool> YouTubeServiceAccount::hasRefreshToken()
{
    // A failed read and an empty store both give false, so the caller cannot tell them apart.
    const Result<std::optional<QString>> stored = co_await tokens_.loadRefreshToken();
    co_return stored.has_value() && stored->has_value();
}

std::optional<QString> YouTubeServiceAccount::email() const
{
    // The cached token's address wins. With no token cached, or one without an address, the stored
    // address answers.
    if (const auto& token = oauth_.cachedToken(); token && token->email) {
        return token->email;
    }
    return tokens_.loadEmail();
}

QCoro::Task<> YouTubeServiceAccount::refreshIfNeededOnLaunch()
{
    return oauth_.refreshIfNeededOnLaunch();
}

} // namespace larkspin

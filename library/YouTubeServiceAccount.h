#pragma once

#include "library/YouTubeAccount.h"

namespace larkspin {

class GoogleOAuthService;
class KeychainTokenStore;
class YouTubeAPIService;

// The account over the real services. The catalogue calls take no stop
// token of their own: a stopped call is left to finish and its answer is
// dropped by the caller's time limit.
class YouTubeServiceAccount final : public YouTubeAccount {
public:
    YouTubeServiceAccount(YouTubeAPIService& youtube, GoogleOAuthService& oauth, KeychainTokenStore& tokens);

    QCoro::Task<YouTubeResult<void>> signIn(std::stop_token token) override;
    void signOut() override;
    QCoro::Task<YouTubeResult<QList<Track>>> fetchLikedVideos(std::stop_token token) override;
    QCoro::Task<YouTubeResult<Chart>> fetchChart(QString region, std::stop_token token) override;
    QCoro::Task<YouTubeResult<QList<Playlist>>> fetchPlaylistsWithItems(std::stop_token token) override;
    QCoro::Task<YouTubeResult<QList<Track>>> fetchTracks(QString playlistID, std::stop_token token) override;
    QCoro::Task<bool> hasRefreshToken() override;
    std::optional<QString> email() const override;
    QCoro::Task<> refreshIfNeededOnLaunch() override;

private:
    YouTubeAPIService& youtube_;
    GoogleOAuthService& oauth_;
    KeychainTokenStore& tokens_;
};

} // namespace larkspin

#pragma once

#include "library/PlaylistStore.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class ArtworkService;
class Clock;
class GoogleOAuthService;
class KeychainTokenStore;
class LibraryStore;
class Opener;
class PlaylistOrderStore;
class YouTubeAccount;
class YouTubeAPIService;
class YouTubeSearchAllowance;
class YouTubeServiceAccount;
class YouTubeSignIn;

// The YouTube family over the Google account: its tokens and sign-in, the
// day's one search allowance and the catalogue that spends it, the account
// and its lists, the playlist store with its cache and order, and the
// YouTube page's account row. Each is made on first use. Main thread.
class YouTubeAccountWiring {
public:
    struct Services {
        QNetworkAccessManager& network;
        Clock& clock;
        ArtworkService& artwork;
        // Opens the sign-in page; made by whoever asks first.
        std::function<Opener&()> opener;
        // The playlist store's disconnect question.
        PlaylistStore::Confirm confirm;
    };

    explicit YouTubeAccountWiring(Services services);
    ~YouTubeAccountWiring();

    YouTubeSearchAllowance& allowance();
    // The catalogue over the Google sign-in and its tokens.
    YouTubeAPIService& catalogue();
    // The Google account and its YouTube lists, the playlist store's.
    YouTubeAccount& account();
    // The YouTube lists and their run.
    PlaylistStore& playlistStore();
    // The user's own track orders of every source's lists.
    PlaylistOrderStore& playlistOrders();
    // The YouTube page's account row over the playlist store.
    YouTubeSignIn& signIn();

private:
    Services services_;
    // In this order: each outlives what is made after it.
    std::unique_ptr<KeychainTokenStore> googleTokens_;
    std::unique_ptr<GoogleOAuthService> googleOAuth_;
    std::unique_ptr<YouTubeSearchAllowance> allowance_;
    std::unique_ptr<YouTubeAPIService> catalogue_;
    std::unique_ptr<YouTubeServiceAccount> account_;
    std::unique_ptr<LibraryStore> playlistCache_;
    std::unique_ptr<PlaylistOrderStore> playlistOrder_;
    std::unique_ptr<PlaylistStore> playlistStore_;
    std::unique_ptr<YouTubeSignIn> signIn_;
};

} // namespace larkspin

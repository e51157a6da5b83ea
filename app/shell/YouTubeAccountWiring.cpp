/*
 * Builds the YouTube objects on demand: each getter makes its object on the first call and reaches
 * for what that object needs through the other getters. signIn() leads to playlistStore(), that to
 * account(), and that to catalogue(), which also makes the Google tokens and sign-in service.
 * Later objects hold references or pointers to earlier ones, so a new dependency must also fit the
 * order of the members.
 */
#include "app/shell/YouTubeAccountWiring.h"

#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "library/LibraryStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/YouTubeServiceAccount.h"
#include "platform/Opener.h"
#include "signin/KeychainTokenStore.h"
#include "signin/OAuthConfig.h"
#include "sources/youtube/GoogleOAuthService.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "ui/setup/PlaylistStoreSignIn.h"

#include <QLocale>
#include <QNetworkAccessManager>

namespace larkspin {

YouTubeAccountWiring::YouTubeAccountWiring(Services services)
    : services_(std::move(services))
{
}

YouTubeAccountWiring::~YouTubeAccountWiring() = default;

PlaylistStore& YouTubeAccountWiring::playlistStore()
{
    if (!playlistStore_) {
        playlistCache_ = std::make_unique<LibraryStore>(AppConfig::cacheDir());
        PlaylistStore::Dependencies deps;
        deps.library = playlistCache_.get();
        deps.order = &playlistOrders();
        deps.clearArtworkMemory = [artwork = &services_.artwork] { artwork->clearCache(); };
        // Gives a code such as "DE", read from the system locale at each call.
        deps.localeRegion = [] { return QLocale::territoryToCode(QLocale::system().territory()); };
        deps.account = &account();
        deps.confirm = services_.confirm;
        // Decided once, when the store is made: without a client ID in the configuration, the
        // store is told that there is no sign-in.
        deps.signInAvailable = !OAuthConfig().clientID().isEmpty();
        playlistStore_ = std::make_unique<PlaylistStore>(services_.clock, std::move(deps));
    }
    return *playlistStore_;
}

PlaylistOrderStore& YouTubeAccountWiring::playlistOrders()
{
    if (!playlistOrder_) {
        playlistOrder_ = std::make_unique<PlaylistOrderStore>(AppConfig::supportDir(), services_.clock);
    }
    return *playlistOrder_;
}

YouTubeSearchAllowance& YouTubeAccountWiring::allowance()
{
    if (!allowance_) {
        allowance_ = std::make_unique<YouTubeSearchAllowance>();
    }
    return *allowance_;
}

YouTubeAPIService& YouTubeAccountWiring::catalogue()
{
    if (!catalogue_) {
        Opener& pages = services_.opener();
        // Tokens, then sign-in service, then catalogue: each is passed by reference to the one
        // after it.
        googleTokens_ = std::make_unique<KeychainTokenStore>();
        googleOAuth_ = std::make_unique<GoogleOAuthService>(GoogleOAuthService::Services{
            *googleTokens_, services_.network, services_.clock, pages, OAuthConfig()});
        catalogue_ = std::make_unique<YouTubeAPIService>(
            YouTubeAPIService::Services{*googleOAuth_, allowance(), services_.network, services_.clock, OAuthConfig()});
    }
    return *catalogue_;
}

YouTubeAccount& YouTubeAccountWiring::account()
{
    if (!account_) {
        // This call has to come first, as it is what fills googleOAuth_ and googleTokens_. Inside
        // the argument list its turn would be unspecified, and the two pointers could be read
        // while still null.
        YouTubeAPIService& api = catalogue();
        account_ = std::make_unique<YouTubeServiceAccount>(api, *googleOAuth_, *googleTokens_);
    }
    return *account_;
}

YouTubeSignIn& YouTubeAccountWiring::signIn()
{
    if (!signIn_) {
        signIn_ = std::make_unique<PlaylistStoreSignIn>(playlistStore());
    }
    return *signIn_;
}

} // namespace larkspin

/*
 * Builds and owns the Spotify objects of a run, mostly when they are first asked for. library()
 * calls auth(), which in turn calls the opener function, so one request for the library can set up
 * the whole chain. The player is separate: makeApp chooses between a given one and one on the
 * session bus, and flags() may be called only after it.
 */
#include "app/shell/SpotifyWiring.h"

#include "core/AppConfig.h"
#include "nowplaying/SpotifyFlagStore.h"
#include "platform/Opener.h"
#include "sources/spotify/SpotifyAppController.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/spotify/SpotifyQueueStore.h"
#include "sources/spotify/SpotifyWebAPIPolicy.h"
#include "sources/spotify/linux/SpotifyMprisApp.h"

#include <QDBusConnection>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

namespace larkspin {

SpotifyWiring::SpotifyWiring(QNetworkAccessManager& network, Clock& clock, std::function<Opener&()> opener,
                             LogFunction log)
    : network_(network)
    , clock_(clock)
    , opener_(std::move(opener))
    , log_(std::move(log))
{
}

SpotifyWiring::~SpotifyWiring() = default;

SpotifyAuthService& SpotifyWiring::auth()
{
    if (!auth_) {
        Opener& opener = opener_();
        auth_ = std::make_unique<SpotifyAuthService>(SpotifyAuthService::Config{
            SpotifyAuthPolicy::accountsOrigin(), AppConfig::keychainService(), network_, clock_, opener,
            [log = log_](const QString& message) { log(message, QStringLiteral("spotify-auth")); }});
    }
    return *auth_;
}

SpotifyLibraryStore& SpotifyWiring::library()
{
    if (!library_) {
        SpotifyAuthService& signIn = auth();
        // Turns a category into a one-argument logger: logAs("spotify-api") gives a function that
        // calls log(message, "spotify-api"). The log function is copied at both levels, so the
        // result depends neither on this object nor on the local.
        const auto logAs = [log = log_](QString category) {
            return [log, category](const QString& message) { log(message, category); };
        };
        library_ = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            signIn, network_, clock_, SpotifyWebAPIPolicy::apiBase(), AppConfig::keychainService(),
            [] { return QRandomGenerator::global()->generateDouble(); }, logAs(QStringLiteral("spotify-library")),
            logAs(QStringLiteral("spotify-api"))});
    }
    return *library_;
}

void SpotifyWiring::makeApp(SpotifyAppControl* given)
{
    SpotifyAppControl* spotify = given;
    if (!spotify) {
        // Kept as a member because the controller is built on a reference to it; declared before
        // ownedApp_, it is destroyed after it.
        platform_ = std::make_unique<SpotifyMprisApp>(QDBusConnection::sessionBus(),
                                                      SpotifyMprisApp::Options{SpotifyMprisApp::systemEnvironment()});
        auto controller = std::make_unique<SpotifyAppController>(
            *platform_, clock_, [log = log_](const QString& m) { log(m, QStringLiteral("spotify-bridge")); });
        // Only the controller made here is started; a given app is used as it comes.
        controller->startMonitor();
        ownedApp_ = std::move(controller);
        spotify = ownedApp_.get();
    }
    // Does not own: it points into ownedApp_ or at the given app, which the caller must keep
    // alive.
    app_ = spotify;
    // A second makeApp would replace the flags and leave references taken from flags() dangling,
    // hence one call per run.
    flags_ = std::make_unique<SettingsSpotifyFlagStore>();
}

SpotifyQueueStore& SpotifyWiring::queue()
{
    if (!queue_) {
        queue_ = std::make_unique<SpotifyQueueStore>(
            [log = log_](const QString& message) { log(message, QStringLiteral("queue")); });
    }
    return *queue_;
}

} // namespace larkspin

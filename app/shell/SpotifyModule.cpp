/*
 * Adapts the Spotify objects that SpotifyWiring owns to what the shell asks of a playback source:
 * a driver, panel facts, a heart, library and search access, settings pages and a queue.
 * makeDriver has to come first, because it has the wiring make the app; panelFacts and
 * addPlayerSeams dereference that app without a check, while other methods pass it on as a pointer
 * that is null until then. The library page's adapter and the queue adapters are built on request,
 * kept here and lent out as raw pointers.
 */
#include "app/shell/SpotifyModule.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/LibraryPageAdapters.h"
#include "app/shell/SpotifyWiring.h"
#include "library/SpotifySourceQueue.h"
#include "nowplaying/extras/DesktopAppExtras.h"
#include "library/SpotifyStoreQueue.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppController.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/spotify/SpotifyQueueStore.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceHearts.h"
#include "search/QuickSearchResultTargets.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "ui/setup/SpotifyAccountPane.h"
#include "ui/setup/SpotifySettingsPage.h"

#include <QClipboard>
#include <QGuiApplication>

namespace larkspin {

// The extras get a function instead of the app, since the app may not exist yet at construction.
// The cast gives null before makeDriver and also for a given app of another type. The wiring is
// captured by reference, so it must outlive this module.
SpotifyModule::SpotifyModule(SpotifyWiring& spotify, SpotifyAppControl* givenApp)
    : spotify_(spotify)
    , givenApp_(givenApp)
    , extras_(std::make_unique<SpotifyAppExtras>(
          [&spotify] { return dynamic_cast<SpotifyAppController*>(spotify.app()); }))
{
}

PlaybackExtrasBackend& SpotifyModule::extrasBackend()
{
    return *extras_;
}

SpotifyModule::~SpotifyModule() = default;

std::unique_ptr<SourceDriver> SpotifyModule::makeDriver(const DriverContext& c)
{
    // First, because the next line dereferences the app and takes the flags, and makeApp creates
    // both.
    spotify_.makeApp(givenApp_);
    auto driver = std::make_unique<SpotifyDriver>(*spotify_.app(), c.settings, spotify_.flags(), c.keyLabels);
    // Asking for the queue builds its store. From here on builtQueue() is not null, which is what
    // queue() below waits for.
    driver->driveQueue(spotify_.queue());
    return driver;
}

std::function<SourcePanelFacts()> SpotifyModule::panelFacts(const PanelContext& c)
{
    return PanelStoreSeams::spotify(*spotify_.app(), c.settings).facts;
}

void SpotifyModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& c)
{
    // The seam follows the app; the facts are those every rule reads.
    seams.sources[source()] = PanelStoreSeams::spotify(*spotify_.app(), c.settings);
}

std::optional<SourceHeart> SpotifyModule::heart(const PanelContext& c)
{
    // library() builds the store on first use and the sign-in service with it, so asking for the
    // heart can be what creates both.
    return SourceHearts::spotify(c.favorites, &spotify_.library());
}

void SpotifyModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& c)
{
    // Built once: the clock, facts and coordinator of the first context stay in use, whatever
    // context a later call brings.
    if (!library_) {
        // The functions below outlive this call. Capturing these references by reference binds to
        // the wiring and the coordinator themselves, not to the locals.
        SpotifyWiring& spotify = spotify_;
        CoordinatorWiring& coordinator = c.coordinator;
        library_ = std::make_unique<SpotifyWebLibrary>(SpotifyWebLibrary::Services{
            .library = spotify.library(),
            .queue = spotify.queue(),
            .clock = c.clock,
            .transportUnavailable = [chosen = c.chosenFacts] { return chosen().transportUnavailable; },
            .playTrack =
                [&coordinator](const Track& track) {
                    // The driver is looked up at each play instead of being kept; with no Spotify
                    // driver in the coordinator the request does nothing.
                    if (SpotifyDriver* driver = coordinator.driver<SpotifyDriver>()) {
                        driver->playTrack(track);
                    }
                },
            .openPlaylist =
                [&spotify](const QString& uri) {
                    // The app's own controller opens lists; a stand-in given to the delegate has none.
                    if (auto* controller = dynamic_cast<SpotifyAppController*>(spotify.app())) {
                        controller->openPlaylist(uri);
                    }
                },
        });
    }
    reach.spotify = library_.get();
}


void SpotifyModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    // Null if makeDriver has not run yet; the library on the next line needs no app and is built
    // on demand.
    reach.spotifyApp = spotify_.app();
    reach.spotifyLibrary = &spotify_.library();
}

std::unique_ptr<ResultTarget> SpotifyModule::resultTarget(QuickSearchNowPlaying& nowPlaying, const QuickSearchReach&)
{
    // No Spotify queue around a result here.
    return std::make_unique<SpotifyResultTarget>(nowPlaying, nullptr);
}


void SpotifyModule::reachFromSettings(SettingsReach& reach)
{
    reach.spotifyApp = spotify_.app();
}

void SpotifyModule::addSettingsPages(SettingsPages& pages)
{
    pages.spotifyApp = spotify_.app();
    // The account part of the Spotify page.
    SpotifyAccountPane::Services account{spotify_.library(), spotify_.auth(), pages.clock, pages.opener,
                                         [](const QString& text) {
                                             QClipboard* clipboard = QGuiApplication::clipboard();
                                             clipboard->clear();
                                             clipboard->setText(text);
                                         },
                                         SpotifyAccountPane::dashboardAddress()};
    // The variant holds a bare QObject pointer and does not own the page, so the page is handed
    // pages.owner as well.
    pages.pages.insert(QStringLiteral("Spotify account"),
                       QVariant::fromValue<QObject*>(new SpotifyAccountPane(std::move(account), &pages.owner)));
    pages.pages.insert(QStringLiteral("Spotify"), QVariant::fromValue<QObject*>(new SpotifySettingsPage(
                                                      pages.settings, spotify_.app(), &pages.owner)));
}

SourceQueue* SpotifyModule::queue(CoordinatorWiring&)
{
    // The Spotify queue comes with the coordinator's driver; none before it.
    if (!queue_) {
        // builtQueue() only looks, so a request for the queue never creates a store. While it is
        // null nothing is kept, and the next call tries again.
        if (SpotifyQueueStore* store = spotify_.builtQueue()) {
            storeQueue_ = std::make_unique<SpotifyStoreQueue>(*store);
            // Refers to *storeQueue_, which the class declares earlier and therefore destroys
            // later. Keep that order.
            queue_ = std::make_unique<SpotifySourceQueue>(*storeQueue_);
        }
    }
    return queue_.get();
}

} // namespace larkspin

/*
 * Offers the Subsonic server to the shell as a playback source, on top of the wiring's store,
 * session and credentials. When the wiring may build a store, the panel, heart, queue and server
 * page work on it; when it may not, store() returns null and they leave their part out. store()
 * builds on first request while builtStore() only looks, so the extras and the cover resolver,
 * which use the latter, never cause a store and its player to be made.
 */
#include "app/shell/SubsonicModule.h"

#include "app/shell/SubsonicWiring.h"
#include "library/InAppSourceQueue.h"
#include "nowplaying/extras/EnginePlaybackExtras.h"
#include "playback/LocalPlaybackEngine.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "sources/subsonic/SubsonicArtworkPolicy.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicLyricsProvider.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceHearts.h"
#include "app/shell/QuickSearchAdapters.h"
#include "search/QuickSearchResultTargets.h"
#include "ui/setup/ServerPage.h"

namespace larkspin {

// Without a given player the wiring must have ownPlayback on, since makeDriver then dereferences
// the store.
SubsonicModule::SubsonicModule(SubsonicWiring& subsonic, InAppPlayback* givenPlayer)
    : subsonic_(subsonic)
    , givenPlayer_(givenPlayer)
    , extras_(std::make_unique<EnginePlaybackExtras>([&subsonic]() -> LocalPlaybackEngine* {
        // Looked up at each call, because the store may be made after this module; null until
        // then.
        SubsonicStore* store = subsonic.builtStore();
        return store ? &store->player().playbackEngine() : nullptr;
    }))
{
}

PlaybackExtrasBackend& SubsonicModule::extrasBackend()
{
    return *extras_;
}

SubsonicModule::~SubsonicModule() = default;

std::optional<ArtworkService::ReferenceResolver> SubsonicModule::artworkReferenceResolver()
{
    // Library, queue and search rows carry the server's cover markers; their
    // covers load through the artwork service like any address. The
    // environment's own player has no store: its rows resolve nothing here.
    return [&subsonic = subsonic_](QString reference) -> QCoro::Task<std::optional<QString>> {
        // The captured wiring is read only before the first suspension. After that the coroutine
        // needs just the store pointer and the cover id, which live in its own frame.
        const std::optional<QString> coverId = SubsonicArtworkPolicy::parseCoverMarker(reference);
        SubsonicStore* store = subsonic.builtStore();
        // Two cases give no address: a reference that is not a cover marker, and a marker that
        // arrives before any store is built.
        if (!store || !coverId) {
            co_return std::nullopt;
        }
        co_return co_await store->resolveCoverArtURL(*coverId);
    };
}

std::shared_ptr<LyricsProviding> SubsonicModule::lyricsProvider()
{
    // Uses its own client over the shared session and not the store, so it does not depend on who
    // brings the player.
    return std::make_shared<SubsonicLyricsProvider>(
        std::make_shared<SubsonicClient>(subsonic_.session(), subsonic_.clock()));
}

std::unique_ptr<SourceDriver> SubsonicModule::makeDriver(const DriverContext&)
{
    // The store exists whenever the environment brings no player.
    return std::make_unique<SubsonicDriver>(givenPlayer_ ? *givenPlayer_ : subsonic_.store()->player());
}

std::function<SourcePanelFacts()> SubsonicModule::panelFacts(const PanelContext& c)
{
    // Whether a server is set up, for the source menu.
    return PanelStoreSeams::subsonicFacts(c.settings, subsonic_.credentials());
}

void SubsonicModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext&)
{
    // Without a store the map gets no entry for this source, instead of an empty one.
    if (SubsonicStore* store = subsonic_.store()) {
        seams.sources[source()] = PanelStoreSeams::subsonic(*store);
    }
}

std::optional<SourceHeart> SubsonicModule::heart(const PanelContext&)
{
    if (SubsonicStore* store = subsonic_.store()) {
        return SourceHearts::subsonic(*store);
    }
    return std::nullopt;
}

void SubsonicModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext&)
{
    reach.subsonic = subsonic_.store();
}


void SubsonicModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    // May be null, unlike the credentials on the next line, which exist from the wiring's
    // construction.
    reach.subsonic = subsonic_.store();
    reach.subsonicCredentials = &subsonic_.credentials();
}

std::unique_ptr<ResultTarget> SubsonicModule::resultTarget(QuickSearchNowPlaying&, const QuickSearchReach&)
{
    // A result list plays as the server's own queue; without a store it does nothing.
    if (!searchPlayback_) {
        // The pointer can be kept: ownPlayback does not change during the run, so a null stays
        // null and a store stays the same one.
        searchPlayback_ = std::make_unique<SubsonicQueuePlayback>(subsonic_.store());
    }
    // Each call gives a new target, but they share the one searchPlayback_, so this module must
    // outlive them.
    return std::make_unique<TransientQueueResultTarget>(source(), *searchPlayback_);
}


void SubsonicModule::addSettingsPages(SettingsPages& pages)
{
    // None when the environment brings its own Subsonic player.
    if (SubsonicStore* store = subsonic_.store()) {
        // The credentials are asked at each call, so the page sees a sign-in made after it was
        // built.
        ServerPage::Services server{pages.settings, *store, subsonic_.trust(),
                                    [credentials = &subsonic_.credentials()] { return credentials->isConfigured(); }};
        pages.pages.insert(QStringLiteral("Server"), QVariant::fromValue<QObject*>(new ServerPage(server, &pages.owner)));
    }
}

SourceQueue* SubsonicModule::queue(CoordinatorWiring&)
{
    // Without a store this stays null, and a later call simply asks again.
    if (!queue_) {
        if (SubsonicStore* store = subsonic_.store()) {
            queue_ = std::make_unique<InAppSourceQueue<SubsonicStore>>(source(), *store);
        }
    }
    return queue_.get();
}

} // namespace larkspin

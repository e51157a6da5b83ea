/*
 * Hands the local files' store to each part of the program that asks a source for something:
 * driver, panel, heart, library page, quick search, settings and Up Next. The playback extras and
 * the cover lookup ask through builtLocalFiles(), which may answer null, and do without the store
 * then. The other methods that need it call localFiles() and get a reference. The search playback
 * and the queue are made on first request and kept.
 */
#include "app/shell/LocalFilesModule.h"

#include "app/shell/PlaybackWiring.h"
#include "library/InAppSourceQueue.h"
#include "nowplaying/extras/EnginePlaybackExtras.h"
#include "playback/LocalPlaybackEngine.h"
#include "nowplaying/drivers/LocalFilesDriver.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/localfiles/LocalRowCovers.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/SourceHearts.h"
#include "app/shell/QuickSearchAdapters.h"
#include "search/QuickSearchResultTargets.h"
#include "ui/setup/LocalFilesPage.h"
#include "ui/setup/MusicFolderChoice.h"

namespace larkspin {

// The extras get a lookup, not a store, so they can be made before the store is. The lookup
// captures the wiring itself, which therefore has to outlive this module.
LocalFilesModule::LocalFilesModule(PlaybackWiring& playback)
    : playback_(playback)
    , extras_(std::make_unique<EnginePlaybackExtras>([&playback]() -> LocalPlaybackEngine* {
        LocalFilesStore* store = playback.builtLocalFiles();
        return store ? &store->player().playbackEngine() : nullptr;
    }))
{
}

PlaybackExtrasBackend& LocalFilesModule::extrasBackend()
{
    return *extras_;
}

// Defined here because the header only forward-declares the classes its unique_ptr members delete.
LocalFilesModule::~LocalFilesModule() = default;

std::optional<ArtworkService::ReferenceResolver> LocalFilesModule::artworkReferenceResolver()
{
    // Every list's rows of local songs carry a reference to their song;
    // their covers load through the artwork service like any address.
    return [&playback = playback_](QString reference) -> QCoro::Task<std::optional<QString>> {
        // The reference arrives by value, so the coroutine owns its copy, and the captured wiring
        // is read only before the co_await below.
        const std::optional<QString> trackId = LocalFilesPolicy::trackIdOfCoverReference(reference);
        LocalFilesStore* store = playback.builtLocalFiles();
        // Covers wait for a store that is already there: without one, or for a reference that
        // names no local song, the answer is empty.
        if (!store || !trackId) {
            co_return std::nullopt;
        }
        co_return co_await store->rowCovers().coverURL(*trackId);
    };
}

std::unique_ptr<SourceDriver> LocalFilesModule::makeDriver(const DriverContext&)
{
    return std::make_unique<LocalFilesDriver>(playback_.localFiles().player());
}

std::function<SourcePanelFacts()> LocalFilesModule::panelFacts(const PanelContext& c)
{
    return PanelStoreSeams::localFilesFacts(c.settings, playback_.localFiles());
}

void LocalFilesModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext&)
{
    seams.sources[source()] = PanelStoreSeams::localFiles(playback_.localFiles());
}

std::optional<SourceHeart> LocalFilesModule::heart(const PanelContext& c)
{
    return SourceHearts::localFiles(c.favorites, playback_.localFiles());
}

void LocalFilesModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext&)
{
    reach.localFiles = &playback_.localFiles();
}


void LocalFilesModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    reach.localFiles = &playback_.localFiles();
}

std::unique_ptr<ResultTarget> LocalFilesModule::resultTarget(QuickSearchNowPlaying&, const QuickSearchReach&)
{
    // A result list plays as the folder's own queue.
    if (!searchPlayback_) {
        // Each call returns a new target, but all of them play through this one object, which
        // stays the module's.
        searchPlayback_ = std::make_unique<LocalFilesQueuePlayback>(playback_.localFiles());
    }
    return std::make_unique<TransientQueueResultTarget>(source(), *searchPlayback_);
}


void LocalFilesModule::addSettingsPages(SettingsPages& pages)
{
    LocalFilesStore& store = playback_.localFiles();
    // One chooser for every page that picks the music folder.
    auto* folderChoice = new MusicFolderChoice(pages.folderChooser, store, &pages.owner);
    pages.localFiles = &store;
    pages.folderChoice = folderChoice;
    // The page goes in as a plain QObject pointer, so whoever reads the map needs no knowledge of
    // its class.
    pages.pages.insert(QStringLiteral("Local files"), QVariant::fromValue<QObject*>(new LocalFilesPage(
                                                          pages.settings, store, *folderChoice, &pages.owner)));
}

// The caller gets a borrowed pointer, the same one on every call, valid as long as the module
// lives.
SourceQueue* LocalFilesModule::queue(CoordinatorWiring&)
{
    if (!queue_) {
        queue_ = std::make_unique<InAppSourceQueue<LocalFilesStore>>(source(), playback_.localFiles());
    }
    return queue_.get();
}

} // namespace larkspin

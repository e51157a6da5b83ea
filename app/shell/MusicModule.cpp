#include "app/shell/MusicModule.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/MusicAppLibrary.h"
#include "app/shell/MusicWiring.h"
#include "app/shell/SystemNowPlayingModesWiring.h"
#include "library/MusicSourceQueue.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "platform/standin/StandinMusicLovedFlags.h"
#include "ui/panel/MusicLovedCache.h"
#include "ui/panel/SourceHearts.h"
#include "app/shell/PlaybackWiring.h"
#include "search/QuickSearchResultTargets.h"

namespace larkspin {

MusicModule::MusicModule(PlaybackWiring& playback, bool appInstalled)
    : playback_(playback)
    , appInstalled_(appInstalled)
{
}

MusicModule::~MusicModule() = default;

std::function<SourcePanelFacts()> MusicModule::panelFacts(const PanelContext& c)
{
    // Offered only where the Music app is installed; the app's command in
    // progress and what stands before it.
    return [music = c.coordinator.musicDriver(), installed = appInstalled_] {
        SourcePanelFacts f;
        f.offered = installed;
        if (music) {
            f.syncingAction = music->isSyncingAction();
            f.blockingMessage = music->statusMessage();
        }
        return f;
    };
}

void MusicModule::addPlayerSeams(MiniPlayerModel::Seams& seams, const PanelContext& c)
{
    if (MusicAppLibrary* library = c.coordinator.music().musicAppLibrary()) {
        seams.sources[source()] = SystemNowPlayingModesWiring::musicAppSeam(*library);
    }
    if (MusicDriver* music = c.coordinator.musicDriver()) {
        seams.requestMusicAutomationPrompt = [music] { music->requestMusicAutomationPrompt(); };
    }
}

std::optional<SourceHeart> MusicModule::heart(const PanelContext& c)
{
    if (!loved_) {
        lovedFlags_ = std::make_unique<StandinMusicLovedFlags>();
        loved_ = std::make_unique<MusicLovedCache>(*lovedFlags_);
    }
    return SourceHearts::music(c.favorites, *loved_);
}

void MusicModule::reachFromLibraryPage(LibraryPageReach& reach, const PanelContext& c)
{
    reach.music = &c.coordinator.music().libraryAccess();
}


void MusicModule::reachFromQuickSearch(QuickSearchReach& reach)
{
    MusicWiring& music = playback_.music();
    reach.musicKit = &music.musicKit();
    reach.musicLibrary = &music.libraryAccess();
    reach.musicCatalog = music.catalogPlayback();
    reach.musicRun = music.musicAppLibrary();
}

std::unique_ptr<ResultTarget> MusicModule::resultTarget(QuickSearchNowPlaying&, const QuickSearchReach& reach)
{
    // Through the Music app where it is installed, Apple Music rows in the
    // app where the music framework exists.
    return std::make_unique<MusicResultTarget>(reach.musicRun, reach.musicCatalog);
}

SourceQueue* MusicModule::queue(CoordinatorWiring& coordinator)
{
    if (!queue_) {
        if (MusicAppLibrary* library = coordinator.music().musicAppLibrary()) {
            queue_ = std::make_unique<MusicSourceQueue>(*library);
            // The context moves on its own as the Music app plays.
            QObject::connect(library, &MusicAppLibrary::changed, queue_.get(), &SourceQueue::aboutToChange);
        }
    }
    return queue_.get();
}

void MusicModule::followQueue(NowPlayingService&, CoordinatorWiring& coordinator, QObject*,
                              std::function<bool(PlayerAction)> transport)
{
    if (MusicDriver* music = coordinator.musicDriver()) {
        music->setQueueTransportHandler(std::move(transport));
    }
}

} // namespace larkspin

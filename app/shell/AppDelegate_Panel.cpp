// The player panel's content: its models, the library page and the view,
// built the first time the panel opens; the view draws them.
#include "app/shell/AppDelegate.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/LyricsWiring.h"
#include "app/shell/PanelView.h"
#include "app/shell/SettingsWindowWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "app/shell/ViewTypes.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "core/UserDefaults.h"
#include "library/QueueStore.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/search/PopoverSearchPaneController.h"

namespace larkspin {

// Building reports no result of its own, so the answer comes from the window: true when there is
// one after the call, whether it was built now or earlier.
bool AppDelegate::ensurePanel()
{
    // The test is the window itself and not a flag, so a build that left no window is tried again
    // at the next opening.
    if (!panel_->window()) {
        buildPanel();
    }
    return panel_->window() != nullptr;
}

// The order matters: the player model comes first, then the heart that is set on it, then the
// library page, and last the view, which takes plain pointers to what the earlier steps made.
void AppDelegate::buildPanel()
{
    // The view types, and the symbol fonts with them, before the models.
    registerViewTypes();
    Motion::shared().setReduceMotion(reduceMotion());

    // The queue goes in as a lookup because queueStore() makes the queue on its first call;
    // building the player alone does not trigger that.
    panelContent_.buildPlayer(PanelWiring::PlayerServices{
        .nowPlaying = *nowPlaying(),
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .lyrics = lyrics_->engine(),
        .spotifyApp = *spotify_->app(),
        .clock = *clock_,
        .userDefaults = userDefaults(),
        .notifications = *notifications_,
        .youtube = youtubeDriver(),
        .music = coordinator_->musicDriver(),
        .queue = [this]() -> QueueStore& { return queueStore(); },
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .reduceMotion = reduceMotion(),
    });
    hearts_.build(FavoriteHeartWiring::Services{
        .nowPlaying = *nowPlaying(),
        .settings = *settingsStore_,
        .favorites = userLibrary_->favorites(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
    });
    panelContent_.playerModel()->setHeart(hearts_.heart());
    // Here queueStore() and recentHistory() are called outright, so the queue is made now if
    // nothing asked for it before. The catalogue stays a lookup. The updater is null when the
    // settings windows have not been made yet.
    panelContent_.buildLibraryPage(PanelWiring::LibraryServices{
        .artwork = *artwork_,
        .clock = *clock_,
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .spotifyLibrary = spotify_->library(),
        .spotifyQueue = spotify_->queue(),
        .spotify = *spotify_,
        .coordinator = *coordinator_,
        .playlists = youtube_->playlistStore(),
        .catalogue = [this]() -> YouTubeAPIService& { return youtube_->catalogue(); },
        .queue = queueStore(),
        .nowPlaying = *nowPlaying(),
        .favorites = userLibrary_->favorites(),
        .recents = recentHistory(),
        .localFiles = localFilesStore(),
        .subsonic = subsonicStore(),
        .updater = settingsWindows_ ? settingsWindows_->updater() : nullptr,
        .openSettings = [this] { openSettings(SetupStartSection::settings); },
    });

    // Asking for the search pane also builds the quick-search wiring, which owns it, so the first
    // opening of the panel makes both. The pane is configured before build() runs, while the panel
    // still has no window.
    panelView_->build(*panel_, PanelView::Content{
                                  .panelState = panelState_.get(),
                                  .model = panelContent_.playerModel(),
                                  .libraryPage = panelContent_.libraryPage(),
                                  .searchPane = &searchPane(),
                                  .confirmer = &panelConfirmer_,
                              });
}

} // namespace larkspin

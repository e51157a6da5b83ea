// The quick-search panel's wiring: its model over the long-lived stores, the
// recogniser's engine, the desktop actions and the panel itself. Built the
// first time the shortcut or the menu item asks for it.
#include "app/shell/AppDelegate.h"

#include "app/shell/PlaybackWiring.h"
#include "app/shell/ShortcutWiring.h"
#include "app/shell/ViewTypes.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "app/shell/MusicWiring.h"
#include "app/shell/QuickSearchWiring.h"
#include "app/shell/SubsonicWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/QuickSearchPanelController.h"
#include "ui/setup/SetupTypes.h"

#include <QQuickWindow>

namespace larkspin {

// Makes the wiring on the first call and hands back the same controller on every later one.
QuickSearchPanelController& AppDelegate::quickSearch()
{
    if (quickSearch_)
        return *quickSearch_->controller;
    // The shortcut can come before the panel's first opening, so the view types are registered
    // here as well as in buildPanel().
    registerViewTypes();
    NowPlayingService& coordinator = playback_->nowPlaying();
    // The stores are given by position, so their order must match the fields they fill. The
    // Subsonic store may be null. Once the delegate is gone, openSettings does nothing and
    // reduceMotion answers false.
    quickSearch_ = std::make_unique<QuickSearchWiring>(QuickSearchWiring::Services{
        .nowPlaying = coordinator,
        .stores = {userLibrary_->favorites(), recentHistory(), playback_->localFiles(), subsonicStore(), &subsonic_->credentials(),
                   &playback_->music().musicKit(), spotify_->app(), *settingsStore_, playback_->music().libraryAccess(),
                   &youtube_->playlistStore(),
                   [this]() -> YouTubeAPIService& { return youtube_->catalogue(); }, &spotify_->library()},
        .clock = *clock_,
        .allowance = youtube_->allowance(),
        .artwork = *artwork_,
        .hotKeys = shortcuts_->manager(),
        .openSettings = whileAlive<SetupStartSection>(
            [](AppDelegate& d, SetupStartSection section) { d.openSettings(section); }),
        .reduceMotion = askWhileAlive(&AppDelegate::reduceMotion),
        .log = logWhileAlive(),
        .windowBlur = platform_.windowBlur(),
        .recognizer = platform_.songRecognizer(),
        .musicAppInstalled = platform_.musicAppInstalled(),
        .musicCatalog = playback_->music().catalogPlayback(),
        .musicRun = playback_->music().musicAppLibrary(),
    });
    return *quickSearch_->controller;
}

// The player panel's pane lives in the quick-search wiring and shares its services, so it cannot
// exist without it.
PopoverSearchPaneController& AppDelegate::searchPane()
{
    // Called for its side effect: it fills quickSearch_, which the next line dereferences.
    quickSearch();
    QuickSearchWiring& w = *quickSearch_;
    // A pane with a model is already configured, so repeated calls leave it alone. The window is
    // passed as a lookup because buildPanel() asks for the pane before the window exists; it gives
    // null until then, and after the delegate is gone.
    if (!w.pane->model()) {
        const QPointer<AppDelegate> self(this);
        w.pane->configure(w.paneModel.get(), panelState_.get(),
                          [self]() -> QQuickWindow* { return self ? self->panel_->window() : nullptr; });
    }
    return *w.pane;
}

} // namespace larkspin

/*
 * Builds quick search on the first request and afterwards hands out the same objects.
 * quickSearch() fills wiring_ from the services, and searchPane() goes through it, so either call
 * can trigger the build. builtQuickSearchWindow() only looks at wiring_, so asking for the window
 * never builds it.
 */
#include "app/shell/SearchPanelsWiring.h"

#include "app/shell/PlaybackWiring.h"
#include "app/shell/QuickSearchWiring.h"
#include "app/shell/ShellPlatform.h"
#include "app/shell/ShortcutWiring.h"
#include "app/shell/UserLibraryWiring.h"
#include "app/shell/ViewTypes.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/search/QuickSearchPanelController.h"
#include "ui/setup/SetupTypes.h"

#include <QQuickWindow>

namespace larkspin {

SearchPanelsWiring::SearchPanelsWiring(Services services)
    : s_(std::move(services))
{
}

SearchPanelsWiring::~SearchPanelsWiring() = default;

QuickSearchPanelController& SearchPanelsWiring::quickSearch()
{
    if (wiring_)
        return *wiring_->controller;
    registerViewTypes();
    NowPlayingService& coordinator = s_.playback.nowPlaying();
    wiring_ = std::make_unique<QuickSearchWiring>(QuickSearchWiring::Services{
        .nowPlaying = coordinator,
        .favorites = s_.userLibrary.favorites(),
        .recents = s_.userLibrary.recents(),
        .settings = s_.settings,
        .sources = s_.sources,
        .clock = s_.clock,
        .artwork = s_.artwork,
        .hotKeys = s_.shortcuts.manager(),
        .openSettings = s_.openSettings,
        .reduceMotion = s_.reduceMotion,
        .log = s_.log,
        .windowBlur = s_.platform.windowBlur(),
        .recognizer = s_.platform.songRecognizer(),
        .musicAppInstalled = s_.platform.musicAppInstalled(),
    });
    return *wiring_->controller;
}

PopoverSearchPaneController& SearchPanelsWiring::searchPane()
{
    // Called for its side effect: it fills wiring_, which the next line dereferences.
    quickSearch();
    QuickSearchWiring& w = *wiring_;
    // The model marks a pane as configured, so later calls skip this step. The window goes in as a
    // function, not as a pointer taken now, because the panel's window can go away.
    if (!w.pane->model()) {
        w.pane->configure(w.paneModel.get(), &s_.panelState, s_.panelWindow);
    }
    return *w.pane;
}

const QWindow* SearchPanelsWiring::builtQuickSearchWindow() const
{
    return wiring_ ? wiring_->controller->panel() : nullptr;
}

} // namespace larkspin

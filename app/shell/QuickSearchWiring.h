#pragma once

#include "app/shell/QuickSearchAdapters.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/XdgSchemeHandlers.h"
#include "platform/standin/StandinFeedback.h"
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSongRecognizerEngine.h"
#include "search/QuickSearchResultTargets.h"
#include "search/QuickSearchViewModel.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QQmlEngine>

#include <memory>
#include <vector>

namespace larkspin {

// Everything the panel owns, destroyed with the delegate before the stores.
class QuickSearchWiring {
public:
    StandinMusicPermissions music;
    StandinSongRecognizerEngine recognizer;
    std::unique_ptr<StandinAccessibilityAnnouncer> announcer;
    DesktopOpener opener;
    std::unique_ptr<XdgSchemeHandlers> schemeHandlers;
    std::unique_ptr<StoreQuickSearchLibrary> library;
    std::unique_ptr<LocalFilesQueuePlayback> localFiles;
    std::unique_ptr<SubsonicQueuePlayback> subsonic;
    std::unique_ptr<CoordinatorQuickSearchNowPlaying> nowPlaying;
    // How a result of each source plays.
    std::vector<std::unique_ptr<ResultTarget>> resultTargets;
    QQmlEngine engine;
    std::unique_ptr<QuickSearchViewModel> model;
    std::unique_ptr<QuickSearchPanelController> controller;
    std::unique_ptr<QuickSearchViewModel> paneModel;
    std::unique_ptr<PopoverSearchPaneController> pane;

    ~QuickSearchWiring()
    {
        // The panel and its view go before the model they show.
        controller.reset();
        model.reset();
        pane.reset();
        paneModel.reset();
    }
};

} // namespace larkspin

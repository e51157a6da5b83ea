#pragma once

#include "app/shell/QuickSearchAdapters.h"
#include "app/shell/SourceModule.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/XdgSchemeHandlers.h"
#include "platform/standin/StandinFeedback.h"
#include "search/QuickSearchLibrarySources.h"
#include "search/QuickSearchResultTargets.h"
#include "search/QuickSearchViewModel.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QQmlEngine>

#include <functional>
#include <memory>
#include <vector>

namespace larkspin {

class ArtworkService;
class Clock;
class GlobalHotKeyManager;
class NowPlayingService;
class SongRecognizerEngine;
class WindowBlur;
enum class SetupStartSection;

// The quick-search panel and the player's search pane over the long-lived
// stores: everything they own, destroyed with the application before the
// stores.
class QuickSearchWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        NowPlayingService& nowPlaying;
        // The favourites and the recent history.
        FavoritesStore& favorites;
        RecentHistoryStore& recents;
        SettingsStore& settings;
        // Every source: what quick search reaches of it and how its results play.
        SourceModules& sources;
        Clock& clock;
        ArtworkService& artwork;
        GlobalHotKeyManager& hotKeys;
        std::function<void(SetupStartSection section)> openSettings;
        std::function<bool()> reduceMotion;
        LogFunction log;
        // Blur behind the panel, which keeps its glass see-through.
        WindowBlur& windowBlur;
        // The system's song matcher, and whether the Music app is installed.
        SongRecognizerEngine& recognizer;
        bool musicAppInstalled = false;
    };

    explicit QuickSearchWiring(Services services);
    ~QuickSearchWiring();

    std::unique_ptr<StandinAccessibilityAnnouncer> announcer;
    DesktopOpener opener;
    std::unique_ptr<XdgSchemeHandlers> schemeHandlers;
    std::unique_ptr<StoreQuickSearchLibrary> library;
    std::unique_ptr<CoordinatorQuickSearchNowPlaying> nowPlaying;
    // How a result of each source plays.
    std::vector<std::unique_ptr<ResultTarget>> resultTargets;
    std::vector<std::unique_ptr<QuickSearchSource>> searchSources;
    QQmlEngine engine;
    std::unique_ptr<QuickSearchViewModel> model;
    std::unique_ptr<QuickSearchPanelController> controller;
    std::unique_ptr<QuickSearchViewModel> paneModel;
    std::unique_ptr<PopoverSearchPaneController> pane;
};

} // namespace larkspin

#pragma once

#include "app/shell/SourceModule.h"

#include <QString>

#include <functional>
#include <memory>

class QQuickWindow;
class QWindow;

namespace larkspin {

class ArtworkService;
class Clock;
class PanelState;
class PlaybackWiring;
class PopoverSearchPaneController;
class QuickSearchPanelController;
class QuickSearchWiring;
class SettingsStore;
class ShellPlatform;
class ShortcutWiring;
class UserLibraryWiring;
enum class SetupStartSection;

// The quick-search panel and the player panel's search pane: their model over
// the long-lived stores, the recogniser's engine and the desktop actions,
// built the first time the shortcut, the menu item or the panel's scene asks.
// Apart from the composition root because it gathers every source for one
// window. Main thread.
class SearchPanelsWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        PlaybackWiring& playback;
        // The favourites and the recent history.
        UserLibraryWiring& userLibrary;
        // Every source: what quick search reaches of it and how its results play.
        SourceModules& sources;
        SettingsStore& settings;
        Clock& clock;
        ArtworkService& artwork;
        ShortcutWiring& shortcuts;
        // The blur, the song matcher and whether the Music app is installed.
        ShellPlatform& platform;
        PanelState& panelState;
        // The player panel's window the search pane draws in; none once it is gone.
        std::function<QQuickWindow*()> panelWindow;
        std::function<void(SetupStartSection section)> openSettings;
        std::function<bool()> reduceMotion;
        LogFunction log;
    };

    explicit SearchPanelsWiring(Services services);
    ~SearchPanelsWiring();

    QuickSearchPanelController& quickSearch();
    PopoverSearchPaneController& searchPane();
    // Quick search's window once it is built; none before.
    const QWindow* builtQuickSearchWindow() const;

private:
    Services s_;
    std::unique_ptr<QuickSearchWiring> wiring_;
};

} // namespace larkspin

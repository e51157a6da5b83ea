#pragma once

#include "core/async/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class NowPlayingService;
class PanelWindowController;
class SettingsStore;
class ShortcutWiring;
class StatusBarController;
class StatusItem;
class StatusItemPresenter;
class UpdaterController;

// The status item: its controller, inert until launching has finished, the
// presenter of its title and transport button, what its clicks and menu do,
// and the menu's shortcut texts, which follow every revision the hot-key
// manager applies. Main thread.
class StatusItemWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        StatusItem& item;
        Clock& clock;
        SettingsStore& settings;
        // The menu names the chords in force.
        ShortcutWiring& shortcuts;
        PanelWindowController& panel;
        // The coordinator when it exists.
        std::function<NowPlayingService*()> nowPlaying;
        std::function<bool()> reduceMotion;
        // "About Larkspin".
        std::function<void()> openAbout;
        LogFunction log;
        std::function<void()> quit;
        // The menu's entries.
        std::function<void()> openSettings;
        std::function<void()> toggleQuickSearch;
        std::function<void()> recogniseSong; // none without a song matcher: the menu leaves it out
    };

    explicit StatusItemWiring(Services services);
    ~StatusItemWiring();

    // Once, when launching has finished: the item answers clicks and shows
    // its menu, drawn at rest.
    void install();
    // The item's title follows the coordinator and the menu-bar settings.
    void installSubscriptions();
    // Before install(): the menu's "Check for Updates…", where a check can
    // do anything, which becomes the install entry while an update waits.
    void followUpdates(UpdaterController& updater);
    // The desktop's animation setting changed: the equaliser and the ticker
    // follow it at once.
    void reduceMotionChanged();

    // The item's title and transport button.
    StatusItemPresenter& presenter() const { return *presenter_; }

private:
    PanelWindowController& panel_;
    std::function<void()> openSettings_;
    std::function<void()> toggleQuickSearch_;
    std::function<void()> recogniseSong_;
    std::function<void()> checkForUpdates_;
    std::unique_ptr<StatusBarController> bar_;
    // After the controller it draws on.
    std::unique_ptr<StatusItemPresenter> presenter_;
};

} // namespace larkspin

/*
 * Ties the status item to the panel, the shortcuts, the settings and the update check by way of
 * callbacks. The constructor builds the controller and the presenter that draws on it,
 * followUpdates may add the update action, and install hands the collected callbacks to the
 * presenter. install copies them as they are at that moment, so an update action set later would
 * not reach the menu. The panel is captured by address and must outlive those callbacks.
 */
#include "app/shell/StatusItemWiring.h"

#include "app/shell/PanelWindowController.h"
#include "app/shell/ShortcutWiring.h"
#include "core/AppConfig.h"
#include "core/async/NextTurn.h"
#include "lifecycle/UpdaterController.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/menubar/StatusBarController.h"
#include "ui/menubar/StatusItemPresenter.h"

namespace larkspin {

StatusItemWiring::StatusItemWiring(Services s)
    : panel_(s.panel)
    , openSettings_(std::move(s.openSettings))
    , toggleQuickSearch_(std::move(s.toggleQuickSearch))
    , recogniseSong_(std::move(s.recogniseSong))
{
    StatusBarController::Hooks hooks;
    hooks.reduceMotion = std::move(s.reduceMotion);
    hooks.openAbout = std::move(s.openAbout);
    hooks.log = std::move(s.log);
    // Takes the address of the shortcut wiring, not of `s`, which is gone once the constructor
    // returns.
    hooks.shortcutFor = [shortcuts = &s.shortcuts](const QString& name) { return shortcuts->menuShortcut(name); };
    hooks.quit = std::move(s.quit);
    bar_ = std::make_unique<StatusBarController>(s.item, s.clock, AppConfig::displayName(), std::move(hooks));
    presenter_ = std::make_unique<StatusItemPresenter>(*bar_, s.settings, std::move(s.nowPlaying));
    // The menu names the chords in force: after every change the manager applies.
    QObject::connect(&s.shortcuts.manager(), &GlobalHotKeyManager::revisionChanged, bar_.get(),
                     &StatusBarController::refreshShortcutEquivalents);
}

StatusItemWiring::~StatusItemWiring() = default;

void StatusItemWiring::install()
{
    PanelWindowController* panel = &panel_;
    StatusBarController::Callbacks callbacks;
    // The attached panel gives way to the menu.
    callbacks.onContextMenu = [panel] {
        // The window can be null, so it is tested before its visibility. A detached or hidden
        // panel is left as it is.
        if (panel->isAttached() && panel->window() && panel->window()->isVisible()) {
            panel->hidePanelAndChildren(PanelWindowController::CloseReason::other);
        }
    };
    callbacks.onToggle = [panel] { panel->togglePanel(); };
    callbacks.onOpenSettings = openSettings_;
    callbacks.onQuickSearch = toggleQuickSearch_;
    callbacks.onRecogniseSong = recogniseSong_;
    callbacks.onCheckForUpdates = checkForUpdates_;
    // Visibility is checked at once, but the attached state is worked out on the next turn of the
    // event loop, after the current callback has returned.
    presenter_->install(std::move(callbacks), [panel] {
        if (panel->window() && panel->window()->isVisible()) {
            onNextTurn(panel, [panel] { panel->updateAttachedState(); });
        }
    });
}

void StatusItemWiring::installSubscriptions()
{
    presenter_->installSubscriptions();
}

void StatusItemWiring::followUpdates(UpdaterController& updater)
{
    // Without a framework or a feed the entry could only do nothing.
    if (!updater.canCheck()) {
        // checkForUpdates_ stays empty, and install passes it on like that.
        return;
    }
    UpdaterController* source = &updater;
    checkForUpdates_ = [source] { source->checkForUpdates(); };
    StatusBarController* bar = bar_.get();
    // The bar is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction.
    QObject::connect(source, &UpdaterController::changed, bar,
                     [source, bar] { bar->setUpdateAvailable(source->updateAvailable()); });
}

void StatusItemWiring::reduceMotionChanged()
{
    bar_->reduceMotionChanged();
}

} // namespace larkspin

#pragma once

#include "app/shell/HotKeyDispatcher.h"
#include "shortcuts/HotKeyChord.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace larkspin {

class GlobalHotKeyManager;
class HotKeyRegistrar;

// The global shortcuts: the hot-key manager, which answers for chords from
// the start and registers nothing until the dispatcher installs them at
// launch, and the dispatcher that performs them. Main thread.
class ShortcutWiring {
public:
    using LogFunction = HotKeyDispatcher::LogFunction;

    struct Services {
        HotKeyRegistrar& registrar;
        SettingsStore& settings;
        AppNotifications& notifications;
        // What the keyboard layout prints on a key.
        KeyLabelTranslator keyLabels;
        // The shortcuts nothing on this system could serve.
        QSet<HotKeyAction> notOffered;
        HotKeyDispatcher::Actions actions;
        LogFunction log;
    };

    explicit ShortcutWiring(Services services);
    ~ShortcutWiring();

    GlobalHotKeyManager& manager() const { return *manager_; }
    HotKeyDispatcher& dispatcher() const { return *dispatcher_; }
    // The menu's text for the chord in force of the action of that name;
    // none when the name is no action's or no chord is in force.
    std::optional<QString> menuShortcut(const QString& actionName) const;

private:
    std::unique_ptr<GlobalHotKeyManager> manager_;
    // After the manager: it goes first, and the grabs go back while the
    // manager still holds them.
    std::unique_ptr<HotKeyDispatcher> dispatcher_;
};

} // namespace larkspin

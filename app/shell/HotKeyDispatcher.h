#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QObject>

#include <functional>
#include <vector>

namespace larkspin {

class AppNotifications;
class GlobalHotKeyManager;
class SettingsStore;

// The global shortcuts at the application's level: registers them at launch
// and, when one fires, performs what is the application's own and tells the
// views of the rest. Main thread.
class HotKeyDispatcher : public QObject {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // What a shortcut reaches beyond the settings and the views.
    struct Actions {
        // Builds the panel, hidden, when it has never been opened.
        std::function<void()> ensurePanel;
        std::function<void()> togglePanel;
        std::function<void()> toggleQuickSearch;
        std::function<void()> recogniseSong;
        std::function<void()> openSettings;
    };

    HotKeyDispatcher(SettingsStore& settings, AppNotifications& notifications, GlobalHotKeyManager& hotKeys,
                     Actions actions, LogFunction log, QObject* parent = nullptr);
    ~HotKeyDispatcher() override;

    // Adopts the stored shortcuts and registers the global hot keys, unless
    // the user's defaults switch them off.
    void install();
    // A global shortcut fired.
    void perform(HotKeyAction action);

private:
    void log(const QString& message, const QString& category) const;

    SettingsStore& settings_;
    AppNotifications& notifications_;
    GlobalHotKeyManager& hotKeys_;
    Actions actions_;
    LogFunction log_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin

/*
 * Builds one set of services in its constructor and hands it to the window coordinators that
 * makeCoordinator creates. The store is made before the model, which takes it. Coordinators made
 * from one object work on the same store, model and engine, so state left by one is met by the
 * next, and each coordinator must be gone before the object is.
 */
#pragma once

// The settings window's services for benchmarks: fakes for what reaches
// outside the process, a real settings store and setup model in a temporary
// folder, and the page services the pages' bodies need.

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "platform/standin/StandinFeedback.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFakes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace larkspin::bench {

// Members are destroyed from the last one up: page services, model, defaults and store go before
// the engine and the fakes, and the temporary folder goes last, after everything that was given a
// path in it.
struct SettingsWindowWorld {
    QTemporaryDir dir;
    ManualClock clock;
    test::FakeLoginItem loginItem;
    test::FakeSetupBridge bridge;
    test::FakeMusicPermissions music;
    test::FakeOpener opener;
    test::FakeRevealer revealer;
    test::FakeHotKeyRegistrar registrar;
    // Takes the registrar while it is being constructed, so registrar has to stay declared above
    // it.
    GlobalHotKeyManager hotKeys{registrar, {}};
    StandinAccessibilityAnnouncer announcer;
    StandinHapticFeedback haptics;
    test::FakeUpdater updater;
    test::FakeUrlOpener urls;
    test::FakeConfirmer confirmer;
    QQmlEngine engine;
    // These four stay empty until the constructor body fills them, after the type registration and
    // the import path.
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SetupModel> model;
    std::unique_ptr<SettingsPageServices> services;

    SettingsWindowWorld()
    {
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        settings->markSetupCompleted();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        model = std::make_unique<SetupModel>(SetupModel::Services{
            *settings, clock, bridge, music, opener, revealer, [] { return true; }, QString(), {}, {}, {}, {}});
        services = std::make_unique<SettingsPageServices>(SettingsPageServices{
            updater, urls, hotKeys, announcer, haptics, {}, {},
            QStringLiteral("https://example.org"), QStringLiteral("help@example.org"), &confirmer});
    }

    // A settings window; without page services every page shows its hero alone.
    std::unique_ptr<SetupWindowCoordinator> makeCoordinator(const SettingsPageServices* pages)
    {
        return std::make_unique<SetupWindowCoordinator>(SetupWindowCoordinator::Services{
            *settings, *model, *defaults, clock, engine, nullptr, {}, QStringLiteral("1.0"), QStringLiteral("1"), {},
            QStringLiteral("Larkspin"), {}, pages});
    }
};

} // namespace larkspin::bench

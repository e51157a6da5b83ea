#pragma once

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/ui/setup/SetupFakes.h"
#include "ui/setup/SetupModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {

// A settings store and user defaults in a temporary folder, the fakes, a
// manual clock and a setup model over them.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    }

    SetupModel& makeModel()
    {
        SetupModel::Services services{*settings, clock, bridge, *musicPermissions, *settingsOpener, revealer, [this] { return installed; },
                                      QStringLiteral("/opt/larkspin/larkspin"), [this] { ++panelLaunches; },
                                      [this] { ++automationRequests; }, [this](const QString& url) { chromeOpened << url; },
                                      [this](const QString& message, const QString& category) {
                                          logLines << category + QStringLiteral(": ") + message;
                                      },
                                      musicInstalled};
        model = std::make_unique<SetupModel>(std::move(services));
        return *model;
    }

    QTemporaryDir dir;
    ManualClock clock;
    FakeLoginItem loginItem;
    FakeSetupBridge bridge;
    FakeMusicPermissions music;
    FakeOpener opener;
    FakeRevealer revealer;
    // What the model is made over; a test of what Linux shows points them at
    // the stand-ins the desktop's composition root wires.
    MusicPermissions* musicPermissions = &music;
    SystemSettingsOpener* settingsOpener = &opener;
    bool installed = true;
    // The Music app: the Mac's roads need it; Linux has none.
    bool musicInstalled = true;
    int panelLaunches = 0;
    int automationRequests = 0;
    QStringList chromeOpened;
    QStringList logLines;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SetupModel> model;
};

} // namespace larkspin::test

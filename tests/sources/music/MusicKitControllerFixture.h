#pragma once

#include "sources/music/MusicKitController.h"

#include "core/async/ManualClock.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "tests/support/FakeMusicApp.h"
#include "tests/support/FakeMusicCatalog.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/support/TempAppFolders.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {

// A controller over the framework's fakes, on a clock the test moves, with
// its support folder in a temporary home. The app log's lines are kept as
// "category: message"; the component log's as they are. Nothing is made
// until the test calls make(), so it can set the permissions first.
class MusicKitControllerFixture : public TempAppFolders {
protected:
    void TearDown() override
    {
        controller.reset();
        TempAppFolders::TearDown();
    }

    MusicKitController& make()
    {
        controller = std::make_unique<MusicKitController>(MusicKitController::Services{
            .permissions = permissions,
            .catalog = catalog,
            .engine = engine,
            .clock = clock,
            .supportFolder = supportFolder(),
            .log = [this](const QString& message,
                          const QString& category) { logged.append(category + QStringLiteral(": ") + message); },
            .componentLog = [this](const QString& message) { componentLogged.append(message); },
        });
        return *controller;
    }

    QString supportFolder() const { return path(QStringLiteral("support")); }

    // Lets the cache's load and saves finish and their answers reach the
    // main thread.
    void settle()
    {
        if (controller) {
            controller->songIDCache().waitForIdle();
        }
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }

    ManualClock clock;
    FakeMusicPermissions permissions;
    FakeMusicCatalog catalog;
    FakeApplicationMusicPlayer player;
    FakeMusicApp musicApp;
    MusicKitPlaybackEngine engine{player, musicApp, clock, [](const QString&) {}};
    std::unique_ptr<MusicKitController> controller;
    QStringList logged;
    QStringList componentLogged;
};

} // namespace larkspin::test

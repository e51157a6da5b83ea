#pragma once

// The application delegate in the test's temporary home, on the manual
// clock, with fakes for the status item, the Subsonic player and the
// desktop's now-playing information, and no outside services.

#include "app/shell/AppDelegate.h"
#include "core/async/ManualClock.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/TempAppFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

namespace larkspin::test {

class DelegateWithFakes : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        delegate = std::make_unique<AppDelegate>(environment());
        delegate->applicationDidFinishLaunching();
        settle();
    }
    // What every delegate of the fixture is made with.
    AppEnvironment environment()
    {
        AppEnvironment env;
        env.clock = &clock;
        env.statusItem = &item;
        env.settingsPath = path(QStringLiteral("settings.json"));
        env.startServices = false;
        env.openFirstRunCard = false;
        env.subsonicPlayback = &subsonic;
        env.opener = &opener;
        env.systemNowPlaying = &systemInfo;
        env.quit = [] {};
        env.log = [this](const QString& message, const QString&) { logLines.append(message); };
        prepare(env);
        return env;
    }
    // A fixture's own changes to the environment, or to the home folder,
    // before the delegate is made.
    virtual void prepare(AppEnvironment&) {}
    // For prepare(): the settings file the delegate finds at its launch.
    static void writeSettings(const AppEnvironment& env, const QByteArray& json)
    {
        QFile file(env.settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << env.settingsPath.toStdString();
        ASSERT_EQ(file.write(json), json.size());
    }
    void TearDown() override
    {
        delegate.reset();
        TempAppFolders::TearDown();
    }
    // Runs what is queued, on the event loop and on the manual clock.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }

    ManualClock clock;
    FakeStatusItem item;
    // Addresses handed to the desktop.
    RecordingOpener opener;
    FakeInAppPlayback subsonic;
    FakeSystemNowPlaying systemInfo;
    QStringList logLines;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace larkspin::test

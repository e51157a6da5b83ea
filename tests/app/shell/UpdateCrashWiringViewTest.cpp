/*
 * Plays a crash report through the wiring with a hand-driven clock and a fake client, up to the
 * note's window and its dismissal. A test calls make() and then startCrashReporting(); the fake
 * records each start with its callbacks, and calling crashedLastRun on one stands for the crash.
 */
#include "app/shell/UpdateCrashWiring.h"

#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeCrashClient.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/TempAppFolders.h"
#include "ui/setup/CrashFeedbackNote.h"
#include "ui/setup/CrashFeedbackPrompt.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// A crash reported by the client started at launch puts the note on screen
// 2.5 s later, in the wiring's own engine; with reporting switched off the
// client never starts, so no crash can be reported.
class UpdateCrashWiringView : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
    }
    void TearDown() override
    {
        // The wiring holds a reference to the settings, so it has to go before them.
        wiring.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }
    // Kept out of SetUp so that a test can change the settings before the wiring exists.
    void make(const QString& endpoint)
    {
        wiring = std::make_unique<UpdateCrashWiring>(UpdateCrashWiring::Services{
            .clock = clock,
            .opener = opener,
            .settings = *settings,
            .log = [this](const QString& message, const QString&) { lines.append(message); },
            .crashClient = &client,
            .crashEndpoint = endpoint,
        });
    }

    // Declared ahead of the settings and the wiring, which refer to these objects: members are
    // destroyed in reverse order.
    ManualClock clock;
    test::FakeLoginItem loginItem;
    test::RecordingOpener opener;
    test::FakeCrashClient client;
    QStringList lines;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UpdateCrashWiring> wiring;
};

TEST_F(UpdateCrashWiringView, ACrashOfTheLastRunBringsTheNoteAfterTheDelay)
{
    make(QStringLiteral("https://crash.example.org/7"));
    wiring->startCrashReporting();
    ASSERT_EQ(client.starts.size(), 1);
    client.starts[0].crashedLastRun(QStringLiteral("evt-7"));
    // Lets anything the report queued run before the clock jumps by the delay.
    QCoreApplication::processEvents();
    clock.advance(CrashFeedbackPrompt::delay);
    QQuickWindow* window = wiring->crashPrompt().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    wiring->crashPrompt().note()->skip();
    QCoreApplication::processEvents();
    // Skipping gives up the window altogether: the pointer is null, not a hidden window.
    EXPECT_EQ(wiring->crashPrompt().window(), nullptr);
    EXPECT_EQ(lines, QStringList{QStringLiteral("crash feedback skipped")});
}

TEST_F(UpdateCrashWiringView, SwitchedOffNothingStarts)
{
    settings->setCrashReportsEnabled(false);
    make(QStringLiteral("https://crash.example.org/7"));
    // The endpoint alone makes reporting possible, so the empty list of starts below is down to
    // the switch.
    EXPECT_TRUE(wiring->crashReports().canReport());
    wiring->startCrashReporting();
    EXPECT_TRUE(client.starts.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace

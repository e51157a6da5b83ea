#include "tests/app/shell/LaunchedApp.h"

#include <gtest/gtest.h>

namespace {

class TraylessLaunch : public larkspin::test::LaunchedApp {};

// Off screen there is no tray host, as on a desktop without one: the app
// says so and shows its panel instead of staying invisible, and each later
// launch toggles the panel.
TEST_F(TraylessLaunch, ShowsThePanelAndEachLaunchTogglesIt)
{
    // The first launch goes on with its start-up on the main thread after
    // its panel shows (its services, the question for the default browser),
    // and a later launch's hand-over waits in the socket until that thread
    // is free: under load that passed 10 s. Each step waits for the
    // program's own word, with a bound load does not reach.
    constexpr int kBoundMs = 60'000;
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* app = launch({}, env);
    ASSERT_TRUE(app->waitForStarted(kBoundMs));
    ASSERT_GE(waitForStartup(app, kBoundMs), 0) << "the app did not come up";
    EXPECT_TRUE(logged(QStringLiteral("no system tray"), kBoundMs)) << logText().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("panel shows"), kBoundMs)) << logText().toStdString();

    // A launch that hands over ends with 0; one that found no first
    // instance would stay, and one that failed would end with 1.
    QProcess* second = launch({}, env);
    ASSERT_TRUE(second->waitForFinished(kBoundMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().constData();
    EXPECT_TRUE(logged(QStringLiteral("panel hides (toggle)"), kBoundMs)) << logText().toStdString();

    QProcess* third = launch({}, env);
    ASSERT_TRUE(third->waitForFinished(kBoundMs));
    EXPECT_EQ(third->exitCode(), 0) << third->readAll().constData();
    EXPECT_TRUE(logged(QStringLiteral("panel shows"), kBoundMs, 2)) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);
}

} // namespace

#include "tests/app/shell/LaunchedApp.h"

#include <gtest/gtest.h>

namespace {

class TraylessLaunch : public larkspin::test::LaunchedApp {};

// Off screen there is no tray host, as on a desktop without one: the app
// says so and shows its panel instead of staying invisible, and each later
// launch toggles the panel.
TEST_F(TraylessLaunch, ShowsThePanelAndEachLaunchTogglesIt)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* app = launch({}, env);
    ASSERT_TRUE(app->waitForStarted(5000));
    ASSERT_GE(waitForStartup(app, 20000), 0) << "the app did not come up";
    EXPECT_TRUE(logged(QStringLiteral("no system tray"))) << logText().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("panel shows"))) << logText().toStdString();

    QProcess* second = launch({}, env);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_TRUE(logged(QStringLiteral("panel hides (toggle)"))) << logText().toStdString();

    QProcess* third = launch({}, env);
    ASSERT_TRUE(third->waitForFinished(10000));
    EXPECT_TRUE(logged(QStringLiteral("panel shows"), 10000, 2)) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);
}

} // namespace

#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class TraylessLaunch : public larkspin::test::LaunchedApp {};

// Off screen there is no tray host, as on a desktop without one: the app
// says so and shows its panel instead of staying invisible, and each later
// launch toggles the panel. (Set up already: a first launch shows its card
// instead, and the panel once the card closes.)
TEST_F(TraylessLaunch, ShowsThePanelAndEachLaunchTogglesIt)
{
    const QString settingsPath = larkspin::SettingsStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    QFile settings(settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"setupCompleted":true})");
    settings.close();

    // The first launch goes on with its start-up on the main thread after
    // its panel shows (its services, the question for the default browser),
    // and a later launch's hand-over waits in the socket until that thread
    // is free: under load that passed 10 s. Each step waits for the
    // program's own word, within the budget for outside programs.
    using larkspin::test::kPeerBudgetMs;
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* app = launch({}, env);
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    EXPECT_TRUE(logged(QStringLiteral("no system tray"), kPeerBudgetMs)) << logText().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("panel shows"), kPeerBudgetMs)) << logText().toStdString();

    // A launch that hands over ends with 0; one that found no first
    // instance would stay, and one that failed would end with 1.
    QProcess* second = launch({}, env);
    ASSERT_TRUE(second->waitForFinished(kPeerBudgetMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAll().constData();
    EXPECT_TRUE(logged(QStringLiteral("panel hides (toggle)"), kPeerBudgetMs)) << logText().toStdString();

    QProcess* third = launch({}, env);
    ASSERT_TRUE(third->waitForFinished(kPeerBudgetMs));
    EXPECT_EQ(third->exitCode(), 0) << third->readAll().constData();
    EXPECT_TRUE(logged(QStringLiteral("panel shows"), kPeerBudgetMs, 2)) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

} // namespace

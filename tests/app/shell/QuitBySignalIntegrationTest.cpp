#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace larkspin::test {
namespace {

class QuitBySignal : public LaunchedApp {};

// The launch check changes a setting (the stored source cannot play, nor can
// the recent Music one without the Music app, so the app falls back to
// YouTube) and schedules the settings write; the signal
// arrives before that write is due. The app must quit as its Quit command
// does, writing what is pending, instead of dying at once.
TEST_F(QuitBySignal, TermIntAndHupQuitThroughTheAppAndKeepAChangedSetting)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start().isEmpty());
    const QString settingsPath = SettingsStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));

    const struct {
        const char* name;
        int number;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& s : signals_) {
        SCOPED_TRACE(s.name);
        {
            QFile file(settingsPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(R"({"playbackSource":"local_files","localFilesEnabled":true,"sourceMRU":["local_files","music"]})");
        }
        QDirIterator logs(root(), {QStringLiteral("larkspin.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile::remove(logs.next());
        }

        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        QProcess* app = launch({}, env);
        ASSERT_TRUE(app->waitForStarted(5000));
        // The change is logged as it is made; its write follows
        // SettingsStore::kWriteDelay later.
        ASSERT_TRUE(waitUntil(
            [&] { return logText().contains(QStringLiteral("unavailable at launch; falling back to youtube")); },
            20'000, 2))
            << logText().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(app->processId()), s.number), 0);

        ASSERT_TRUE(app->waitForFinished(15'000));
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(app->exitCode(), 0);
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_EQ(stored.value(QStringLiteral("playbackSource")).toString(), QStringLiteral("youtube"));
    }
}

// A desktop logging out gives its programs little time, and a user who
// quits expects the icon gone at once: a started app with a setting still
// to write ends well within half a second of the signal, the setting
// written. The bound leaves room for a loaded machine; a quit that waits on
// a worker, a child or a time-out takes seconds and fails it.
TEST_F(QuitBySignal, TermEndsASettledAppPromptlyWithItsPendingSettingWritten)
{
    constexpr qint64 kQuitBudgetMs = 1500;
    const QString settingsPath = SettingsStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    {
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"playbackSource":"local_files","localFilesEnabled":true,"setupCompleted":true,)"
                   R"("sourceMRU":["local_files","music"]})");
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* app = launch({}, env);
    ASSERT_TRUE(waitForStartup(app).isEmpty()) << report(app).toStdString();
    ASSERT_TRUE(logged(QStringLiteral("unavailable at launch; falling back to youtube"), 20'000)) << logText().toStdString();

    QElapsedTimer quitting;
    quitting.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(app->processId()), SIGTERM), 0);
    ASSERT_TRUE(app->waitForFinished(15'000));
    const qint64 tookMs = quitting.elapsed();

    EXPECT_LT(tookMs, kQuitBudgetMs) << report(app).toStdString();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.value(QStringLiteral("playbackSource")).toString(), QStringLiteral("youtube"));
    EXPECT_TRUE(stored.value(QStringLiteral("setupCompleted")).toBool());
}

} // namespace
} // namespace larkspin::test

// The real program launched beside a tray host, as on a desktop with a
// panel: what the launch makes while nobody opens a window.
#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/platform/TestTrayHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/VirtualDisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using larkspin::test::kPeerBudgetMs;

class TrayLaunch : public larkspin::test::LaunchedApp {
protected:
    void SetUp() override
    {
        larkspin::test::LaunchedApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        bus_ = QDBusConnection::connectToBus(busAddress(), QStringLiteral("tray-launch-host"));
        ASSERT_TRUE(bus_.isConnected());
        host_ = std::make_unique<larkspin::test::TestTrayHost>(bus_);
        ASSERT_TRUE(host_->start());
    }
    void TearDown() override
    {
        processes_.clear();
        host_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-launch-host"));
        larkspin::test::LaunchedApp::TearDown();
    }

    void writeSettings(const QByteArray& json)
    {
        const QString path = larkspin::SettingsStore::defaultFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Launches the program and waits, with this thread's events flowing for
    // the tray host, until its launch has gone as far as the services it
    // starts last; empty on success, else why not.
    QString launchToTheEnd(QProcess*& app, QProcessEnvironment env = {})
    {
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        app = launch({}, env);
        if (!logged(QStringLiteral("listener ready (port=%1)").arg(bridgePort()), kPeerBudgetMs)) {
            return QStringLiteral("the launch never got to its services: ") + report(app) + QStringLiteral("\n")
                   + logText();
        }
        return {};
    }

    // Starts a bus monitor that prints every name-owner question asked on
    // the bus, and what else the match `rules` name; empty on success, else
    // why not.
    QString watchNameQuestions(larkspin::test::ChildProcess& monitor, const QStringList& rules = {})
    {
        monitor.prepare().setProcessChannelMode(QProcess::MergedChannels);
        if (const QString failed = monitor.start(QStringLiteral("dbus-monitor"),
                                                 QStringList{QStringLiteral("--address"), busAddress(),
                                                             QStringLiteral("type='method_call',member='NameHasOwner'")}
                                                     + rules);
            !failed.isEmpty()) {
            return failed;
        }
        return askedUntilSeen(monitor, QStringLiteral("larkspin.test.monitor-up"));
    }

    // Asks the bus about `name` and waits until the monitor has printed the
    // question, and with it every question asked before; empty once seen.
    QString askedUntilSeen(larkspin::test::ChildProcess& monitor, const QString& name)
    {
        return monitor.waitUntilUp(QStringLiteral("the question about ") + name, [&] {
            bus_.interface()->isServiceRegistered(name);
            monitorOutput_ += monitor->readAll();
            return monitorOutput_.contains(name.toUtf8());
        });
    }

    // What the monitor printed so far.
    QByteArray monitorOutput_;

    // The names of the program's threads as the kernel has them.
    static QStringList threadNames(const QProcess* app)
    {
        QStringList names;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(app->processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly)) {
                names.append(QString::fromUtf8(comm.readAll()).trimmed());
            }
        }
        return names;
    }

private:
    QDBusConnection bus_{QStringLiteral("tray-launch-unconnected")};
    std::unique_ptr<larkspin::test::TestTrayHost> host_;
};

// With the song in the tray and no window opened, the launch makes no QML
// engine at all (each engine runs its loader's thread): not the panel's, not
// the notch's. The thread that set up the fonts for the item's first title
// is gone by then too.
TEST_F(TrayLaunch, WithTheSongInTheTrayNoQmlEngineIsMade)
{
    writeSettings(R"({"setupCompleted": true})");
    QProcess* app = nullptr;
    const QString down = launchToTheEnd(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("no system tray"))) << "the tray host went unseen";
    const QStringList threads = threadNames(app);
    EXPECT_FALSE(threads.contains(QStringLiteral("QQmlThread"))) << threads.join(u' ').toStdString();
    EXPECT_FALSE(threads.contains(QStringLiteral("Larkspin.fonts"))) << threads.join(u' ').toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

// Where our own StatusNotifierItem shows, nothing asks the bus about the
// tray host for Qt's tray icon.
TEST_F(TrayLaunch, QtsTrayStandingByAsksTheBusNothing)
{
    larkspin::test::ChildProcess monitor;
    const QString up = watchNameQuestions(monitor);
    ASSERT_TRUE(up.isEmpty()) << up.toStdString();
    writeSettings(R"({"setupCompleted": true})");
    QProcess* app = nullptr;
    const QString down = launchToTheEnd(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    const QString seen = askedUntilSeen(monitor, QStringLiteral("larkspin.test.launched"));
    ASSERT_TRUE(seen.isEmpty()) << seen.toStdString();
    EXPECT_FALSE(monitorOutput_.contains(larkspin::test::TestTrayHost::watcherName.toUtf8()))
        << monitorOutput_.constData();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

// Where our own StatusNotifierItem shows, Qt's tray icon is not made at all.
// On an X desktop, Qt settles its road to a tray as its first icon is made,
// by asking the host's watcher over the bus (its interface, then whether a
// host is registered): the launch asks the watcher only to take our item
// and what it knows of hosts.
TEST_F(TrayLaunch, WhereOurItemShowsQtsTrayIsNotMade)
{
    larkspin::test::VirtualDisplay display;
    const QString started = display.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    larkspin::test::ChildProcess monitor;
    const QString up = watchNameQuestions(monitor, {QStringLiteral("type='method_call',path='/StatusNotifierWatcher'")});
    ASSERT_TRUE(up.isEmpty()) << up.toStdString();
    writeSettings(R"({"setupCompleted": true})");
    QProcessEnvironment onDisplay;
    onDisplay.insert(QStringLiteral("DISPLAY"), display.name());
    onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess* app = nullptr;
    const QString down = launchToTheEnd(app, onDisplay);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    const QString seen = askedUntilSeen(monitor, QStringLiteral("larkspin.test.launched"));
    ASSERT_TRUE(seen.isEmpty()) << seen.toStdString();
    EXPECT_TRUE(monitorOutput_.contains("member=RegisterStatusNotifierItem")) << monitorOutput_.constData();
    EXPECT_FALSE(monitorOutput_.contains("member=Introspect")) << monitorOutput_.constData();
    EXPECT_FALSE(monitorOutput_.contains("IsStatusNotifierHostRegistered")) << monitorOutput_.constData();
    EXPECT_FALSE(logText().contains(QStringLiteral("no system tray"))) << "the tray host went unseen";
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

// Chosen before the launch, the notch is made at launch, with its engine.
TEST_F(TrayLaunch, WithTheNotchChosenItsEngineIsMadeAtLaunch)
{
    writeSettings(R"({"setupCompleted": true, "nowPlayingDisplay": "notch"})");
    QProcess* app = nullptr;
    const QString down = launchToTheEnd(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("no system tray"))) << "the tray host went unseen";
    const QStringList threads = threadNames(app);
    EXPECT_EQ(threads.count(QStringLiteral("QQmlThread")), 1) << threads.join(u' ').toStdString();
}

} // namespace

#include "platform/linux/MprisNowPlaying.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

using larkspin::test::kPeerBudgetMs;
using larkspin::test::spinUntil;

class StartupServices : public larkspin::test::LaunchedApp {};

TEST_F(StartupServices, PublishesTheDesktopPlayerAndOpensTheBridgeOnceItsPortIsFree)
{
    // Another program holds the port the app was given when it starts; the
    // port and the bus are the test's own, so a Larkspin running on this
    // machine changes nothing here.
    const quint16 port = bridgePort();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port)) << "port " << port << " was taken meanwhile";

    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    // The services start after the status item, on the main thread, behind
    // the rest of start-up: under load that passed 10 s. Each step waits for
    // the program's own word, within the budget for outside programs.
    QProcess* app = launch({}, env);
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << "with its port taken, " << down.toStdString();
    std::fprintf(stderr, "start-up with every service: %lld ms\n", static_cast<long long>(startupMs(app)));

    // The desktop's media controls find the app's player, owned by the app.
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress(), QStringLiteral("startup-services"));
    ASSERT_TRUE(connection.isConnected());
    const QString name = QString::fromLatin1(larkspin::MprisNowPlaying::busNameStem);
    ASSERT_TRUE(spinUntil([&] { return connection.interface()->isServiceRegistered(name).value(); }, kPeerBudgetMs));
    EXPECT_EQ(connection.interface()->servicePid(name).value(), static_cast<uint>(app->processId()));

    // The taken port is reported and retried, never fatal.
    EXPECT_TRUE(logged(QStringLiteral("inUse=true"), kPeerBudgetMs)) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
    holder.close();
    const bool reached = spinUntil(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        kPeerBudgetMs);
    EXPECT_TRUE(reached) << "the bridge never took its port";
    EXPECT_TRUE(logged(QStringLiteral("listener ready (port=%1)").arg(port), kPeerBudgetMs)) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("startup-services"));
}

} // namespace

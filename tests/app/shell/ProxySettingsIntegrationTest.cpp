#include "tests/app/shell/ChosenMusicFolder.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin::test {
namespace {

class ProxySettings : public LaunchedApp {};

// The program follows the proxy the environment names, with no exceptions
// given: a local song that starts playing has its cover and lyrics looked up
// outside, and those requests reach the proxy (here a loopback server of the
// test's that answers each with an error), never the outside host itself.
TEST_F(ProxySettings, OutsideRequestsGoToTheProxyTheEnvironmentNames)
{
    const QString music = path(QStringLiteral("Music"));
    writeWav(music + QStringLiteral("/Song.wav"), 20);
    ASSERT_TRUE(test::chooseMusicFolder(music));

    LoopbackHttpServer proxy;
    proxy.setFallback([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{.status = 502, .reason = "Bad Gateway"};
    });
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("http_proxy"), proxy.baseUrl().toString());
    env.insert(QStringLiteral("https_proxy"), proxy.baseUrl().toString());
    env.insert(QStringLiteral("no_proxy"), QString());
    QProcess* app = launch({}, env);
    ASSERT_TRUE(logged(QStringLiteral("localfiles: scanned tracks=1"))) << logText().toStdString();
    QDBusConnection desktop = QDBusConnection::connectToBus(busAddress(), QStringLiteral("proxy-desktop"));
    const QDBusMessage reply = desktop.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.larkspin"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")));
    QDBusConnection::disconnectFromBus(QStringLiteral("proxy-desktop"));
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();

    ASSERT_TRUE(waitUntil([&] { return !proxy.requests().isEmpty(); }, kPeerBudgetMs, 20))
        << "nothing reached the proxy; log:\n"
        << logText().toStdString() << report(app).toStdString();
    for (const LoopbackHttpServer::Request& request : proxy.requests()) {
        EXPECT_FALSE(request.target.contains("127.0.0.1") || request.target.contains("localhost"))
            << request.method.toStdString() << " " << request.target.toStdString();
    }
}

} // namespace
} // namespace larkspin::test

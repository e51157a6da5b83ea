// A loopback peer that knows the bridge token (it is a constant of the build)
// but runs as another user is refused before its handshake is read.
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/FreePort.h"
#include "tests/support/RealTimeWait.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

QByteArray frame(const QString& json)
{
    return LengthPrefixedJSON::frame(json.toUtf8()).value();
}

// Bash dials the bridge, writes what it is given and prints what comes back
// until the bridge closes the link.
QStringList dialer(quint16 port)
{
    return {QStringLiteral("bash"), QStringLiteral("-c"),
            // A background job reads /dev/null unless told otherwise: fd 4 is the test's pipe.
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/\"$1\" || exit 3; exec 4<&0; cat <&4 >&3 & cat <&3"),
            QStringLiteral("dial"),
            QString::number(port)};
}

} // namespace

TEST(ForeignUserPeer, OnlyAPeerOfOurOwnUserIsAdmitted)
{
    struct Case {
        const char* name;
        bool asNobody;
        bool admitted;
    };
    const Case cases[] = {
        {"our own user", false, true},
        {"another user", true, false},
    };
    const QString token = YouTubeBridgeConstants::token();
    const QByteArray handshake =
        frame(QStringLiteral(R"({"type":"HELLO","token":"%1","source":"chrome"})").arg(token))
        + frame(QStringLiteral(R"({"type":"STATE_UPDATE","token":"%1","state":{"url":"https://www.youtube.com/watch?v=abcdefghijk","title":"visitor","duration":10,"currentTime":1,"playing":true,"volume":1,"muted":false,"playbackRate":1,"captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"uuid":"v","seq":1,"updatedAtMs":5}})")
                    .arg(token));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (const QString why = test::AnotherUser::unavailable(); c.asNobody && !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString() << "; the foreign-user case was not run";
        }
        ManualClock clock;
        AppNotifications hub;
        YouTubeSafariExtensionBridge::Settings settings;
        settings.port = test::freeLoopbackPort();
        YouTubeSafariExtensionBridge bridge(clock, hub, settings);
        bridge.start();
        ASSERT_TRUE(bridge.isListening());

        QStringList arguments = dialer(settings.port);
        const QString program = arguments.takeFirst();
        const auto [runner, runnerArguments] =
            c.asNobody ? test::AnotherUser::command(program, arguments) : std::pair{program, arguments};
        QProcess peer;
        peer.start(runner, runnerArguments);
        ASSERT_TRUE(peer.waitForStarted(5000));
        peer.write(handshake);
        peer.closeWriteChannel();

        if (c.admitted) {
            EXPECT_TRUE(test::waitUntil([&] { return bridge.lastState().has_value(); }, 5000));
            EXPECT_TRUE(bridge.hasChromeConnection());
        } else {
            // The bridge closes the link at once: the peer's reader ends.
            ASSERT_TRUE(test::waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 5000))
                << peer.readAllStandardError().constData();
            EXPECT_NE(peer.exitCode(), 3) << "the peer could not dial: " << peer.readAllStandardError().constData();
            EXPECT_TRUE(peer.readAllStandardOutput().isEmpty());
            EXPECT_FALSE(bridge.lastState().has_value());
            EXPECT_FALSE(bridge.hasChromeConnection());
            EXPECT_EQ(bridge.pendingConnectionCount(), 0);
        }
        peer.kill();
        peer.waitForFinished(5000);
    }
}

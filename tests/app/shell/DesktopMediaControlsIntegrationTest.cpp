/*
 * Drives the launched program as a desktop's media controls would, through D-Bus property calls on
 * the test's session bus. A test first writes settings that choose a music folder, then launches
 * the program and waits for the scan to be logged before it touches the player. Reads and writes
 * share one named bus connection, opened at first use and dropped in teardown.
 */
#include "tests/app/shell/ChosenMusicFolder.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin::test {
namespace {

constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";

class DesktopMediaControls : public LaunchedApp {
protected:
    void TearDown() override
    {
        // Qt keeps a named connection open until it is dropped by name, even when no
        // QDBusConnection copy is left, so it is closed before the base class tears down.
        QDBusConnection::disconnectFromBus(QStringLiteral("media-controls-desktop"));
        LaunchedApp::TearDown();
    }

    // The first call connects; later calls with the same name get that connection back.
    QDBusConnection desktop()
    {
        return QDBusConnection::connectToBus(busAddress(), QStringLiteral("media-controls-desktop"));
    }

    QDBusMessage properties(const char* method)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.larkspin"),
                                              QStringLiteral("/org/mpris/MediaPlayer2"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QString::fromLatin1(method));
    }

    // Gives an invalid QVariant on an error or empty reply, so a failed read differs from a real
    // false or 0.
    QVariant get(const char* property)
    {
        QDBusMessage call = properties("Get");
        call << QString::fromLatin1(kPlayer) << QString::fromLatin1(property);
        const QDBusMessage reply = desktop().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QDBusMessage set(const char* property, const QVariant& value)
    {
        QDBusMessage call = properties("Set");
        // Set takes its value as a D-Bus variant; without the wrapper, 0.5 would go out as a plain
        // double and not match the signature.
        call << QString::fromLatin1(kPlayer) << QString::fromLatin1(property) << QVariant::fromValue(QDBusVariant(value));
        return desktop().call(call);
    }
};

// With local files playing in the app's own player, the desktop's controls
// set that player's volume; local files have no shuffle or repeat, so those
// stay off whatever the controls ask.
TEST_F(DesktopMediaControls, VolumeReachesTheInAppPlayerAndShuffleAndRepeatStayOffForLocalFiles)
{
    const QString music = path(QStringLiteral("Music"));
    writeWav(music + QStringLiteral("/Song.wav"), 20);
    ASSERT_TRUE(test::chooseMusicFolder(music));

    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
    QProcess* app = launch({}, env);
    ASSERT_TRUE(logged(QStringLiteral("localfiles: scanned tracks=1"))) << logText().toStdString();

    // Starting from full volume makes the later reading of 0.5 proof of a change.
    ASSERT_TRUE(waitUntil([&] { return get("Volume").isValid() && get("Volume").toDouble() > 0.99; }, kPeerBudgetMs, 20))
        << get("Volume").toDouble() << report(app).toStdString();
    const QDBusMessage volume = set("Volume", 0.5);
    ASSERT_NE(volume.type(), QDBusMessage::ErrorMessage) << volume.errorMessage().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("push update reason=volume"))) << logText().toStdString();
    EXPECT_NEAR(get("Volume").toDouble(), 0.5, 0.001);

    // Both requests must be accepted without an error, yet leave the values read below unchanged.
    EXPECT_NE(set("Shuffle", true).type(), QDBusMessage::ErrorMessage);
    EXPECT_NE(set("LoopStatus", QStringLiteral("Track")).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(get("Shuffle"), QVariant(false));
    EXPECT_EQ(get("LoopStatus"), QVariant(QStringLiteral("None")));
}

} // namespace
} // namespace larkspin::test

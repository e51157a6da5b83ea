// The GNOME picture through the real gsettings tool on its keyfile backend,
// in a configuration folder of the test's own; the time limit and the end of
// the children through a stand-in tool.
#include "platform/linux/GnomeDesktopPicture.h"

#include "core/async/ManualClock.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/RealTimeWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace larkspin;

namespace {

class GnomeDesktopPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    }

    // Replaced whole, as a settings tool would, so the tool's watch sees one
    // change.
    void writeSettings(const QByteArray& keyfile)
    {
        const QString path = root.filePath(QStringLiteral("config/glib-2.0/settings/keyfile"));
        ASSERT_TRUE(test::writeBytes(path + QStringLiteral(".new"), keyfile));
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    }

    static QByteArray settings(const char* scheme, const char* light, const char* dark)
    {
        return QByteArray("[org/gnome/desktop/interface]\ncolor-scheme='") + scheme
               + "'\n\n[org/gnome/desktop/background]\npicture-uri='" + light + "'\npicture-uri-dark='" + dark
               + "'\n";
    }

    QTemporaryDir root;
    QProcessEnvironment environment;
    ManualClock clock;
};

bool alive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

TEST_F(GnomeDesktopPictureTest, FollowsTheColourSchemeAndThePictureAsTheyChange)
{
    writeSettings(settings("default", "file:///srv/pictures/day%20time.jpg", "file:///srv/pictures/night.jpg"));
    GnomeDesktopPicture picture(clock, environment);
    int changes = 0;
    QObject::connect(&picture, &DesktopPicture::changed, [&] { ++changes; });
    const auto shows = [&](const std::optional<QString>& file) {
        return test::waitUntil([&] { return picture.pictureFile(QStringLiteral("DP-1")) == file; });
    };
    EXPECT_TRUE(shows(QStringLiteral("/srv/pictures/day time.jpg")));
    // The same picture on every screen.
    EXPECT_EQ(picture.pictureFile(QStringLiteral("HDMI-A-1")), QStringLiteral("/srv/pictures/day time.jpg"));

    writeSettings(settings("prefer-dark", "file:///srv/pictures/day%20time.jpg", "file:///srv/pictures/night.jpg"));
    EXPECT_TRUE(shows(QStringLiteral("/srv/pictures/night.jpg")));

    writeSettings(settings("prefer-dark", "file:///srv/pictures/day%20time.jpg", "https://example.org/night.jpg"));
    EXPECT_TRUE(shows(std::nullopt));
    // One signal per different answer, however often the tool reports.
    EXPECT_EQ(changes, 3);
}

TEST_F(GnomeDesktopPictureTest, AToolThatHangsIsEndedAtTheTimeLimitAndEveryChildWithTheReader)
{
    // The stand-in writes its process number per question and then hangs.
    const QString tool = root.filePath(QStringLiteral("gsettings"));
    ASSERT_TRUE(test::writeBytes(tool, QByteArray("#!/bin/sh\necho $$ > \"$HOME/$1-$3\"\nexec sleep 600\n")));
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto pidOf = [&](const char* question) -> qint64 {
        qint64 pid = 0;
        test::waitUntil([&] {
            QFile file(root.filePath(QString::fromLatin1(question)));
            pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        });
        return pid;
    };

    auto picture = std::make_unique<GnomeDesktopPicture>(clock, environment, tool);
    const qint64 scheme = pidOf("get-color-scheme");
    const qint64 monitor = pidOf("monitor-color-scheme");
    ASSERT_GT(scheme, 0);
    ASSERT_GT(monitor, 0);
    clock.advance(GnomeDesktopPicture::answerTimeout - Clock::Duration(1));
    EXPECT_TRUE(alive(scheme));

    // Past the limit the question is given up and the next one asked.
    clock.advance(Clock::Duration(1));
    EXPECT_TRUE(test::waitUntil([&] { return !alive(scheme); }));
    const qint64 uri = pidOf("get-picture-uri");
    ASSERT_GT(uri, 0);
    EXPECT_FALSE(picture->pictureFile(QStringLiteral("DP-1")));

    picture.reset();
    EXPECT_TRUE(test::waitUntil([&] { return !alive(uri) && !alive(monitor); }));
}

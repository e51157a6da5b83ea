// Plasma's picture read from the configuration folder of the test's own, and
// read again when a file there changes; and only in a Plasma session.
#include "platform/linux/KdeDesktopPicture.h"

#include "core/async/ManualClock.h"
#include "platform/linux/DesktopPictureChoice.h"

#include "tests/support/HostileFiles.h"
#include "tests/support/RealTimeWait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// Every test writes its desktop file under this name, directly inside the folder that
// XDG_CONFIG_HOME points to.
const char kdeAppletsName[] = "plasma-org.kde.plasma.desktop-appletsrc";

QByteArray kdeDesktopOn(int screen, const char* image)
{
    return QByteArray("[Containments][1]\nlastScreen=") + QByteArray::number(screen)
           + "\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
             "[Containments][1][Wallpaper][org.kde.image][General]\nImage="
           + image + "\n";
}

} // namespace

TEST(KdeDesktopPicture, ReadsTheFilesAtStartAndAgainWhenTheyChange)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("config"));
    // The file has to exist before the picture is constructed, because the first expectation below
    // reads it without waiting.
    ASSERT_TRUE(test::writeBytes(config + QLatin1Char('/') + QLatin1String(kdeAppletsName),
                                 kdeDesktopOn(0, "file:///srv/first.png")));
    // A default-constructed environment is empty, so nothing from the machine that runs the test
    // can lead the reader to a real configuration.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);

    KdeDesktopPicture picture(environment);
    int changes = 0;
    QObject::connect(&picture, &DesktopPicture::changed, [&] { ++changes; });
    EXPECT_EQ(picture.pictureFile(QStringLiteral("DP-1")), QStringLiteral("/srv/first.png"));

    // The desktop moves to the second screen once the shell numbers them.
    ASSERT_TRUE(test::writeBytes(config + QLatin1Char('/') + QLatin1String(kdeAppletsName),
                                 kdeDesktopOn(1, "/srv/second.png")));
    // With 1=HDMI-A-1 and lastScreen=1, the second picture belongs to HDMI-A-1. The two files are
    // written one after the other, so a read may fall between them; the wait below is therefore
    // for the final state.
    ASSERT_TRUE(test::writeBytes(config + QStringLiteral("/plasmashellrc"),
                                 "[ScreenConnectors]\n0=DP-1\n1=HDMI-A-1\n"));
    EXPECT_TRUE(test::waitUntil([&] {
        return picture.pictureFile(QStringLiteral("HDMI-A-1")) == QStringLiteral("/srv/second.png");
    }));
    // DP-1 is now number 0, and no containment has lastScreen=0 any more.
    EXPECT_FALSE(picture.pictureFile(QStringLiteral("DP-1")));
    // Only a lower bound holds, since two writes may be noticed together or one by one.
    EXPECT_GE(changes, 1);
}

TEST(KdeDesktopPicture, WhatLiesWhereTheDesktopFileShouldBeYieldsNoPicture)
{
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString config = root.filePath(QStringLiteral("config"));
        // The helper gets contents that would yield a picture, along with the reader's size limit.
        ASSERT_TRUE(hostile.make(config + QLatin1Char('/') + QLatin1String(kdeAppletsName),
                                 kdeDesktopOn(0, "/srv/first.png"), KdeDesktopPicture::maxFileBytes))
            << hostile.name;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const KdeDesktopPicture picture(environment);
        EXPECT_FALSE(picture.pictureFile(QStringLiteral("DP-1"))) << hostile.name;
    }
}

TEST(KdeDesktopPicture, OnlyAPlasmaSessionReadsPlasmasFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("config"));
    ASSERT_TRUE(test::writeBytes(config + QLatin1Char('/') + QLatin1String(kdeAppletsName),
                                 kdeDesktopOn(0, "/srv/first.png")));
    ManualClock clock;
    for (const auto& [desktop, picture] : {std::pair{"KDE", std::optional(QStringLiteral("/srv/first.png"))},
                                           std::pair{"XFCE", std::optional<QString>()},
                                           std::pair{"", std::optional<QString>()}}) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(desktop));
        // The file is the same in each round and only the desktop's name differs. The result is
        // dereferenced at once, so the factory must return an object outside Plasma too, one that
        // answers with no picture.
        EXPECT_EQ(makeDesktopPicture(clock, environment)->pictureFile(QStringLiteral("DP-1")), picture) << desktop;
    }
}

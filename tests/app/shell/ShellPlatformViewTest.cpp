// The desktop pieces the shell stands on, on a private bus: the desktop's
// watchers ask the bus nothing until they are made, which launching does on
// the turn after the status item shows.
#include "app/shell/ShellPlatform.h"
#include "core/async/ManualClock.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/platform/FakeWindowBlur.h"
#include "tests/platform/StandInBusObject.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakePortalSettings.h"
#include "tests/support/RealTimeWait.h"

#include <QDBusMessage>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(ShellPlatformWatchers, AskTheBusNothingUntilTheyAreMade)
{
    test::StandInBus bus(QStringLiteral("shell-platform-watchers"));
    const QString failed = bus.start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    test::FakePortalSettings portal;
    ASSERT_TRUE(portal.serve(*bus.service));
    ManualClock clock;
    test::FakeStatusItem item;
    test::FakeWindowBlur blur;
    test::FakeLoginItem login;
    ShellPlatform platform({.clock = &clock,
                            .statusItem = &item,
                            .windowBlur = &blur,
                            .loginItem = &login,
                            .desktopAnimations = true,
                            .desktopContrast = true,
                            .sessionBus = bus.app->name()});

    // A read of our own on the platform's connection reaches the portal
    // after anything the platform sent before it.
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(test::FakePortalSettings::service),
                                                       QString::fromLatin1(test::FakePortalSettings::path),
                                                       QString::fromLatin1(test::FakePortalSettings::interface),
                                                       QStringLiteral("Read"));
    read << QStringLiteral("org.example") << QStringLiteral("probe");
    bus.app->call(read, QDBus::BlockWithGui, test::kPeerBudgetMs);
    EXPECT_EQ(portal.reads, 1) << "the watchers asked the portal before they were made";

    // Made, they read the animation and the contrast settings; made once.
    platform.makeWatchers();
    EXPECT_NE(platform.desktopAnimations(), nullptr);
    EXPECT_NE(platform.desktopContrast(), nullptr);
    bus.app->call(read, QDBus::BlockWithGui, test::kPeerBudgetMs);
    const int made = portal.reads;
    EXPECT_GE(made, 4) << "the watchers did not read both settings";
    platform.makeWatchers();
    bus.app->call(read, QDBus::BlockWithGui, test::kPeerBudgetMs);
    EXPECT_EQ(portal.reads, made + 1) << "the watchers were made twice";
}

} // namespace
} // namespace larkspin

// The desktop's contrast setting, read through a stand-in of the desktop
// portal on a private session bus, as the stages' wash follows it.
#include "platform/linux/PortalDesktopContrast.h"
#include "tests/desktoplyrics/DesktopLyricsControllerFixture.h"
#include "tests/support/FakePortalSettings.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The setting can come from either of two keys, the portal's appearance key and GNOME's own; the
// tests drive both.
const QString kAppearance = QString::fromLatin1(PortalDesktopContrast::appearanceNamespace);
const QString kContrast = QString::fromLatin1(PortalDesktopContrast::appearanceKey);
const QString kGnome = QString::fromLatin1(PortalDesktopContrast::gnomeNamespace);
const QString kHighContrast = QString::fromLatin1(PortalDesktopContrast::gnomeKey);

class DesktopLyricsContrastIntegrationTest : public test::DesktopLyricsControllerFixture {
protected:
    void SetUp() override
    {
        DesktopLyricsControllerFixture::SetUp();
        // start() answers an error text, empty on success. A failed assertion here skips the test
        // body but not TearDown(), which copes because resetting an empty unique_ptr does nothing.
        const QString error = bus.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("contrast-app")));
        portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("contrast-portal")));
        ASSERT_TRUE(app->isConnected() && portalBus->isConnected());
    }

    void TearDown() override
    {
        // The controller goes first because it was given a plain pointer to the reader, and the
        // reader goes before the connection it was built on. The named connections close once the
        // QDBusConnection objects are gone.
        controller.reset();
        reader.reset();
        app.reset();
        portalBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("contrast-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("contrast-portal"));
        DesktopLyricsControllerFixture::TearDown();
    }

    // The desktop's setting read (both keys answered, or refused), then the
    // main stage showing over the dark wallpaper.
    void showOverTheDesktop()
    {
        // The portal has to be serving before the reader exists, or the reader's first reads would
        // find nobody to answer.
        ASSERT_TRUE(portal.serve(*portalBus));
        reader = std::make_unique<PortalDesktopContrast>(*app);
        // Set before playSongWithLyricsOn(), whose make() hands this pointer to the controller.
        contrast = reader.get();
        ASSERT_TRUE(test::spinUntil([&] { return portal.reads == 2; }));
        playSongWithLyricsOn();
        // A dark wallpaper behind the main stage: a light wash.
        wallpaper->colours[mainDisplay] = DesktopLyricsColour{0.1, 0.1, 0.1};
        wallpaper->onChange();
        turn();
        // scrim() dereferences this scene, so it has to exist by now.
        ASSERT_TRUE(factory.records[mainDisplay].scene.has_value());
    }

    double scrim() { return factory.records[mainDisplay].scene->scrimStrength; }

    test::PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> app;
    std::unique_ptr<QDBusConnection> portalBus;
    test::FakePortalSettings portal;
    std::unique_ptr<PortalDesktopContrast> reader;
};

TEST_F(DesktopLyricsContrastIntegrationTest, MoreContrastOnTheDesktopStrengthensTheWashAsItChanges)
{
    // set() before the portal serves gives the value found at launch; change() later announces a
    // new one.
    portal.set(kAppearance, kContrast, 0u);
    showOverTheDesktop();
    EXPECT_DOUBLE_EQ(scrim(), 0.2) << "by the dark wallpaper";

    portal.change(kAppearance, kContrast, 1u);
    // The change arrives through the event loop, hence the waiting. The wash goes from 0.2, chosen
    // by the wallpaper, to 0.55.
    EXPECT_TRUE(test::spinUntil([&] { return scrim() == 0.55; })) << scrim();
    EXPECT_TRUE(reader->increaseContrast());

    portal.change(kAppearance, kContrast, 0u);
    EXPECT_TRUE(test::spinUntil([&] { return scrim() == 0.2; })) << scrim();

    // GNOME's own switch asks as much.
    portal.change(kGnome, kHighContrast, true);
    EXPECT_TRUE(test::spinUntil([&] { return scrim() == 0.55; })) << scrim();
    portal.change(kGnome, kHighContrast, false);
    EXPECT_TRUE(test::spinUntil([&] { return scrim() == 0.2; })) << scrim();
}

TEST_F(DesktopLyricsContrastIntegrationTest, ContrastAskedAtLaunchHoldsFromTheFirstLine)
{
    portal.set(kGnome, kHighContrast, true);
    showOverTheDesktop();
    EXPECT_DOUBLE_EQ(scrim(), 0.55);
}

TEST_F(DesktopLyricsContrastIntegrationTest, ADesktopWithoutTheSettingOrWithAStrangeOneKeepsTheWashByTheWallpaper)
{
    // Neither key: the portal refuses both reads.
    showOverTheDesktop();
    // The refused reads count towards the two that showOverTheDesktop() waits for.
    EXPECT_DOUBLE_EQ(scrim(), 0.2);
    EXPECT_FALSE(reader->increaseContrast());

    // Values of the wrong kind ask nothing.
    portal.change(kAppearance, kContrast, QStringLiteral("high"));
    // GNOME's key holds a boolean, so the number 1 does not switch it on. The 2 that follows has
    // the right type for the other key but is not the 1 that asks for more contrast.
    portal.change(kGnome, kHighContrast, 1u);
    portal.change(kAppearance, kContrast, 2u);
    // There is no change to wait for, so the condition stays false and the loop runs to its limit,
    // giving the three announcements time to arrive.
    test::spinUntil([] { return false; }, 200);
    EXPECT_DOUBLE_EQ(scrim(), 0.2);
    EXPECT_FALSE(reader->increaseContrast());
}

} // namespace
} // namespace larkspin

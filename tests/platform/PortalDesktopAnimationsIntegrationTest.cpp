/*
 * Checks that PortalDesktopAnimations follows the desktop's animation setting, read from a fake
 * settings portal on a private session bus. The setting is the inverse of the result: animations
 * off means reduceMotion() is true. Application and portal sit on separate connections in one
 * process, and values arrive asynchronously, so the tests run the event loop with spinUntil before
 * they look. Without a portal, a usable answer or a bus, motion stays on.
 */
#include "platform/linux/PortalDesktopAnimations.h"

#include "tests/support/FakePortalSettings.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

const QString kNamespace = QString::fromLatin1(PortalDesktopAnimations::settingNamespace);
const QString kKey = QString::fromLatin1(PortalDesktopAnimations::settingKey);

class PortalDesktopAnimationsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // start() reports failure as a text, so an empty one means that the bus is up.
        const QString error = bus_.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("anim-app")));
        portal_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("anim-portal")));
        ASSERT_TRUE(app_->isConnected() && portal_->isConnected());
    }

    void TearDown() override
    {
        // The object under test goes before the connection it was built on. The disconnects by
        // name then make the next test open new connections instead of getting these back from Qt.
        animations_.reset();
        app_.reset();
        portal_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("anim-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("anim-portal"));
    }

    // Stores the value before the portal starts to answer, so that the first read already finds
    // it. A failed ASSERT in here ends this helper, not the test that called it.
    void servePortal(const QVariant& value)
    {
        fake_.set(kNamespace, kKey, value);
        ASSERT_TRUE(fake_.serve(*portal_));
    }

    test::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> app_;
    std::unique_ptr<QDBusConnection> portal_;
    test::FakePortalSettings fake_;
    std::unique_ptr<PortalDesktopAnimations> animations_;
};

TEST_F(PortalDesktopAnimationsIntegrationTest, AnimationsSwitchedOffReduceMotion)
{
    servePortal(false);
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    QList<bool> announced;
    // Connecting after construction is early enough, because the portal's answer is handled only
    // once the event loop runs.
    QObject::connect(animations_.get(), &DesktopAnimations::reduceMotionChanged,
                     [&](bool on) { announced.append(on); });
    ASSERT_TRUE(spinUntil([&] { return animations_->reduceMotion(); }));

    EXPECT_EQ(announced, (QList<bool>{true}));

    // Animations on: motion stays on and nothing is announced.
    fake_.set(kNamespace, kKey, true);
    PortalDesktopAnimations withAnimations(*app_);
    bool changed = false;
    QObject::connect(&withAnimations, &DesktopAnimations::reduceMotionChanged, [&] { changed = true; });
    // The first object has already read the setting, so the wait needs a count above this one to
    // know that the second has asked too.
    const int readsBefore = fake_.reads;
    ASSERT_TRUE(spinUntil([&] { return fake_.reads > readsBefore; }));
    // The portal counts a read before its answer has reached the application. A condition that is
    // never true keeps the event loop running for 100 ms, which gives an unwanted change time to
    // show.
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(withAnimations.reduceMotion());
    EXPECT_FALSE(changed);
}

TEST_F(PortalDesktopAnimationsIntegrationTest, ASwitchMadeWhileRunningIsFollowed)
{
    servePortal(true);
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    QList<bool> announced;
    QObject::connect(animations_.get(), &DesktopAnimations::reduceMotionChanged,
                     [&](bool on) { announced.append(on); });
    // Lets the initial read go first, so that the change below is met by an object that is already
    // running.
    ASSERT_TRUE(spinUntil([&] { return fake_.reads > 0; }));

    fake_.change(kNamespace, kKey, false);
    ASSERT_TRUE(spinUntil([&] { return animations_->reduceMotion(); }));
    // Another setting's change is not this one's.
    fake_.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    fake_.change(kNamespace, kKey, true);
    ASSERT_TRUE(spinUntil([&] { return !animations_->reduceMotion(); }));
    // Exactly two entries: neither the initial value, which left motion on, nor the change of the
    // other setting was announced.
    EXPECT_EQ(announced, (QList<bool>{true, false}));
}

TEST_F(PortalDesktopAnimationsIntegrationTest, NoPortalOrAStrangeAnswerKeepsMotionOn)
{
    // No portal on the bus: the call fails and nothing changes.
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    bool changed = false;
    QObject::connect(animations_.get(), &DesktopAnimations::reduceMotionChanged, [&] { changed = true; });
    // There is no event to wait for when nothing should happen, so the test lets a fixed time
    // pass.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(animations_->reduceMotion());

    // A portal that answers text where a Boolean belongs.
    servePortal(QStringLiteral("no"));
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    ASSERT_TRUE(spinUntil([&] { return fake_.reads > 0; }));
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(animations_->reduceMotion());
    EXPECT_FALSE(changed);

    // Without a bus at all.
    PortalDesktopAnimations offline(QDBusConnection(QStringLiteral("no-such-connection")));
    // A QDBusConnection made from an unknown name is simply not connected. Construction has to get
    // through that and keep the default.
    EXPECT_FALSE(offline.reduceMotion());
}

} // namespace
} // namespace larkspin

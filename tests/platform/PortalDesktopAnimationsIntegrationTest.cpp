#include "platform/linux/PortalDesktopAnimations.h"

#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

// The desktop portal's Settings interface as a desktop answers it: Read
// gives the value wrapped in one more variant.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariant value;
    int reads = 0;

public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        ++reads;
        if (ns != QLatin1String(PortalDesktopAnimations::settingNamespace)
            || key != QLatin1String(PortalDesktopAnimations::settingKey)) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

class PortalDesktopAnimationsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = bus_.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("anim-app")));
        portal_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("anim-portal")));
        ASSERT_TRUE(app_->isConnected() && portal_->isConnected());
    }

    void TearDown() override
    {
        animations_.reset();
        app_.reset();
        portal_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("anim-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("anim-portal"));
    }

    void servePortal(const QVariant& value)
    {
        fake_.value = value;
        ASSERT_TRUE(portal_->registerObject(QString::fromLatin1(PortalDesktopAnimations::path), &fake_,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portal_->registerService(QString::fromLatin1(PortalDesktopAnimations::service)));
    }

    test::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> app_;
    std::unique_ptr<QDBusConnection> portal_;
    FakePortalSettings fake_;
    std::unique_ptr<PortalDesktopAnimations> animations_;
};

TEST_F(PortalDesktopAnimationsIntegrationTest, AnimationsSwitchedOffReduceMotion)
{
    servePortal(false);
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    QList<bool> announced;
    QObject::connect(animations_.get(), &DesktopAnimations::reduceMotionChanged,
                     [&](bool on) { announced.append(on); });
    ASSERT_TRUE(spinUntil([&] { return animations_->reduceMotion(); }));

    EXPECT_EQ(announced, (QList<bool>{true}));

    // Animations on: motion stays on and nothing is announced.
    fake_.value = true;
    PortalDesktopAnimations withAnimations(*app_);
    bool changed = false;
    QObject::connect(&withAnimations, &DesktopAnimations::reduceMotionChanged, [&] { changed = true; });
    const int readsBefore = fake_.reads;
    ASSERT_TRUE(spinUntil([&] { return fake_.reads > readsBefore; }));
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(withAnimations.reduceMotion());
    EXPECT_FALSE(changed);
}

TEST_F(PortalDesktopAnimationsIntegrationTest, NoPortalOrAStrangeAnswerKeepsMotionOn)
{
    // No portal on the bus: the call fails and nothing changes.
    animations_ = std::make_unique<PortalDesktopAnimations>(*app_);
    bool changed = false;
    QObject::connect(animations_.get(), &DesktopAnimations::reduceMotionChanged, [&] { changed = true; });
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
    EXPECT_FALSE(offline.reduceMotion());
}

} // namespace
} // namespace larkspin

#include "PortalDesktopAnimationsIntegrationTest.moc"

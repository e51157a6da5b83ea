#include "platform/linux/PowerProfilesLowPowerMode.h"

#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;
using Name = PowerProfilesLowPowerMode::Name;

// The power-profiles daemon under one of its names: answers Get for its
// active profile and announces changes as the daemon does.
class FakePowerProfiles final : public QDBusVirtualObject {
public:
    // The connection is kept by reference and must outlive this object; the name is copied.
    FakePowerProfiles(QDBusConnection& bus, const Name& name) : bus_(bus), name_(name) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")
            || message.member() != QLatin1String("Get")) {
            // False tells QtDBus that the message was not handled here.
            return false;
        }
        // Counted before the arguments are checked, so a refused Get counts as well.
        ++reads;
        const QVariantList args = message.arguments();
        if (args.size() != 2 || args[0].toString() != QLatin1String(name_.interface)
            || args[1].toString() != QLatin1String(PowerProfilesLowPowerMode::property)) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
            return true;
        }
        // Get returns a D-Bus variant, hence the QDBusVariant around the string.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(profile))));
        return true;
    }

    bool serve(const QString& initial)
    {
        // The profile is set and the object registered before the service name appears, because a
        // listener may send Get as soon as it sees the name.
        profile = initial;
        return bus_.registerVirtualObject(QString::fromLatin1(name_.path), this)
            && bus_.registerService(QString::fromLatin1(name_.service));
    }

    void leave()
    {
        // The name goes first, so the service is never on the bus without its object.
        bus_.unregisterService(QString::fromLatin1(name_.service));
        bus_.unregisterObject(QString::fromLatin1(name_.path));
    }

    // The daemon's own announcement; with `invalidate` only the name of the
    // property, as a daemon may send it.
    void change(const QString& to, bool invalidate = false)
    {
        // Set before the signal goes out, so a Get that the signal provokes already finds the new
        // value.
        profile = to;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(name_.path),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        QStringList invalidated;
        if (invalidate) {
            invalidated << QString::fromLatin1(PowerProfilesLowPowerMode::property);
        } else {
            changed.insert(QString::fromLatin1(PowerProfilesLowPowerMode::property), to);
        }
        signal << QString::fromLatin1(name_.interface) << changed << invalidated;
        bus_.send(signal);
    }

    QString profile;
    int reads = 0;

private:
    QDBusConnection& bus_;
    Name name_;
};

class PowerProfilesLowPowerModeIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = bus_.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), appName_));
        daemon_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), daemonName_));
        ASSERT_TRUE(app_->isConnected() && daemon_->isConnected());
    }

    void TearDown() override
    {
        // The listener goes before the connection it was built on. The named connections are
        // closed last: connectToBus hands back an open connection of the same name, so the next
        // test would otherwise stay on this test's bus.
        mode_.reset();
        app_.reset();
        daemon_.reset();
        QDBusConnection::disconnectFromBus(appName_);
        QDBusConnection::disconnectFromBus(daemonName_);
    }

    void listen()
    {
        mode_ = std::make_unique<PowerProfilesLowPowerMode>(*app_);
        // Connected only after construction, so a change announced inside the constructor would be
        // missing from the list.
        QObject::connect(mode_.get(), &LowPowerMode::changed, [this](bool on) { announced << on; });
    }

    const QString appName_ = QStringLiteral("power-app");
    const QString daemonName_ = QStringLiteral("power-daemon");
    test::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> app_;
    std::unique_ptr<QDBusConnection> daemon_;
    std::unique_ptr<PowerProfilesLowPowerMode> mode_;
    QList<bool> announced;
};

TEST_F(PowerProfilesLowPowerModeIntegrationTest, PowerSaverUnderEitherNameIsLowPower)
{
    // Each name gets its own daemon and listener, and the list starts empty again.
    for (const Name& name : PowerProfilesLowPowerMode::names) {
        SCOPED_TRACE(name.service);
        announced.clear();
        FakePowerProfiles daemon(*daemon_, name);
        ASSERT_TRUE(daemon.serve(QStringLiteral("power-saver")));
        listen();
        ASSERT_TRUE(spinUntil([&] { return mode_->isOn(); }));
        EXPECT_EQ(announced, QList<bool>{true});

        daemon.change(QStringLiteral("balanced"));
        ASSERT_TRUE(spinUntil([&] { return !mode_->isOn(); }));
        // The signal carries no value, so the listener can get back to true only by sending
        // another Get.
        daemon.change(QStringLiteral("power-saver"), true);
        ASSERT_TRUE(spinUntil([&] { return mode_->isOn(); })) << "an invalidated profile is read again";
        // The daemon goes: nobody saves power any more.
        daemon.leave();
        ASSERT_TRUE(spinUntil([&] { return !mode_->isOn(); }));
        // One entry per step: power-saver at the start, balanced, the invalidated power-saver, the
        // daemon leaving.
        EXPECT_EQ(announced, (QList<bool>{true, false, true, false}));
        // Stopped before the next name is served, so the old listener cannot add to the next
        // pass's list.
        mode_.reset();
    }
}

TEST_F(PowerProfilesLowPowerModeIntegrationTest, NoDaemonOrAnotherProfileIsNotLowPower)
{
    listen();
    EXPECT_FALSE(mode_->isOn());

    // A daemon that comes later is read when it arrives.
    FakePowerProfiles daemon(*daemon_, PowerProfilesLowPowerMode::names[0]);
    ASSERT_TRUE(daemon.serve(QStringLiteral("performance")));
    // "performance" changes nothing that can be observed on the listener, so the read count is the
    // only sign that it has seen the daemon.
    ASSERT_TRUE(spinUntil([&] { return daemon.reads > 0; }));
    daemon.change(QStringLiteral("power-saver"));
    ASSERT_TRUE(spinUntil([&] { return mode_->isOn(); }));
    // A strange answer counts as no power saving.
    daemon.change(QStringLiteral("POWER-SAVER"));
    // The profile is compared with case, so "POWER-SAVER" ends low power.
    ASSERT_TRUE(spinUntil([&] { return !mode_->isOn(); }));
    // No entry for "performance": false stayed false.
    EXPECT_EQ(announced, (QList<bool>{true, false}));

    // Without a bus at all.
    PowerProfilesLowPowerMode offline(QDBusConnection(QStringLiteral("no-such-connection")));
    // No connection was ever opened under that name, so the listener has to start on a
    // disconnected one and report off.
    EXPECT_FALSE(offline.isOn());
}

} // namespace
} // namespace larkspin

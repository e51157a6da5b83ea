#include "platform/linux/UPowerBatteryPower.h"

#include "tests/platform/StandInBusObject.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

class UPowerBatteryPowerIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failed = bus.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        upower = std::make_unique<test::StandInBusObject>(*bus.service, QString::fromLatin1(UPowerBatteryPower::path),
                                                          QString::fromLatin1(UPowerBatteryPower::interface));
        upower->properties = {{QStringLiteral("DaemonVersion"), QStringLiteral("1.90")},
                              {QStringLiteral("OnBattery"), false}};
    }

    void serve()
    {
        ASSERT_TRUE(upower->serve());
        ASSERT_TRUE(bus.service->registerService(QString::fromLatin1(UPowerBatteryPower::service)));
    }

    void listen()
    {
        battery = std::make_unique<UPowerBatteryPower>(*bus.app);
        QObject::connect(battery.get(), &BatteryPower::onBatteryChanged, [this](bool on) { announced << on; });
    }

    bool announceOnBattery(const QVariant& value, QDBusConnection* from = nullptr)
    {
        return upower->announce({{QStringLiteral("OnBattery"), value}}, {}, from);
    }

    test::StandInBus bus{QStringLiteral("upower-test")};
    std::unique_ptr<test::StandInBusObject> upower;
    std::unique_ptr<UPowerBatteryPower> battery;
    QList<bool> announced;
};

TEST_F(UPowerBatteryPowerIntegrationTest, FollowsTheDaemonAndOnlyTheDaemon)
{
    serve();
    listen();
    ASSERT_TRUE(spinUntil([&] { return battery->onBattery() == false; }));
    // The first announcement may go before the match is on the bus.
    ASSERT_TRUE(spinUntil([&] { return announceOnBattery(true) && battery->onBattery() == true; }));

    // Another sender's word does not count; the daemon's does, and a value
    // it only invalidates is read again.
    ASSERT_TRUE(announceOnBattery(false, bus.impostor.get()));
    ASSERT_TRUE(announceOnBattery(true));
    upower->properties.insert(QStringLiteral("OnBattery"), false);
    ASSERT_TRUE(upower->announce({}, {QStringLiteral("OnBattery")}));
    ASSERT_TRUE(spinUntil([&] { return battery->onBattery() == false; }));
    EXPECT_EQ(announced, (QList<bool>{false, true, false}));
}

TEST_F(UPowerBatteryPowerIntegrationTest, KnowsNothingWithoutTheDaemonOrABooleanFromIt)
{
    listen();
    EXPECT_EQ(battery->onBattery(), std::nullopt);

    // Arriving later, it is read; leaving, it is forgotten without a word.
    serve();
    ASSERT_TRUE(spinUntil([&] { return battery->onBattery() == false; }));
    ASSERT_TRUE(bus.service->unregisterService(QString::fromLatin1(UPowerBatteryPower::service)));
    ASSERT_TRUE(spinUntil([&] { return !battery->onBattery(); }));

    // A value of the wrong type, read or announced, is no answer.
    upower->properties.insert(QStringLiteral("OnBattery"), QStringLiteral("yes"));
    ASSERT_TRUE(bus.service->registerService(QString::fromLatin1(UPowerBatteryPower::service)));
    ASSERT_TRUE(spinUntil([&] { return upower->calls[u"GetAll"_qs] == 2; }));
    ASSERT_TRUE(spinUntil([&] { return announceOnBattery(true) && battery->onBattery() == true; }));
    ASSERT_TRUE(announceOnBattery(1));
    ASSERT_TRUE(spinUntil([&] { return !battery->onBattery(); }));
    ASSERT_TRUE(announceOnBattery(true));
    ASSERT_TRUE(spinUntil([&] { return battery->onBattery() == true; }));
    // Nor is an answer that is not a property map.
    upower->getAllReply = [](const QDBusMessage& call) { return call.createReply(QStringLiteral("OnBattery")); };
    ASSERT_TRUE(upower->announce({}, {QStringLiteral("OnBattery")}));
    ASSERT_TRUE(spinUntil([&] { return !battery->onBattery(); }));
    EXPECT_EQ(announced, (QList<bool>{false, true, true}));

    // Without a bus at all.
    UPowerBatteryPower offline(QDBusConnection(QStringLiteral("upower-test-never-connected")));
    EXPECT_EQ(offline.onBattery(), std::nullopt);
}

} // namespace
} // namespace larkspin

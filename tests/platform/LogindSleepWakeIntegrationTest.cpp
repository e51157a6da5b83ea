#include "platform/linux/LogindSleepWake.h"

#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

// logind stands in as a second connection on a private bus that owns the
// manager's name and sends PrepareForSleep as logind does.
class LogindSleepWakeIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = bus_.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        listener_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("logind-test-listener")));
        logind_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("logind-test-manager")));
        impostor_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("logind-test-impostor")));
        ASSERT_TRUE(listener_->isConnected() && logind_->isConnected() && impostor_->isConnected());
        ASSERT_TRUE(logind_->registerService(QString::fromLatin1(LogindSleepWake::service)));
    }

    void TearDown() override
    {
        sleepWake_.reset();
        listener_.reset();
        logind_.reset();
        impostor_.reset();
        for (const char* name : {"logind-test-listener", "logind-test-manager", "logind-test-impostor"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
    }

    void listen()
    {
        sleepWake_ = std::make_unique<LogindSleepWake>(*listener_);
        ASSERT_TRUE(sleepWake_->isListening());
        QObject::connect(sleepWake_.get(), &SleepWake::willSleep, [this] { events_ << QStringLiteral("sleep"); });
        QObject::connect(sleepWake_.get(), &SleepWake::didWake, [this] { events_ << QStringLiteral("wake"); });
    }

    // Sends PrepareForSleep and waits until the bus has handled it: a
    // round trip to the bus after the signal returns only once the bus has
    // passed the signal on.
    static void prepareForSleep(QDBusConnection& from, bool start, const char* interface = LogindSleepWake::interface)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepWake::path),
                                                         QString::fromLatin1(interface),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(from.send(signal));
        ASSERT_TRUE(from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    }

    test::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> listener_;
    std::unique_ptr<QDBusConnection> logind_;
    std::unique_ptr<QDBusConnection> impostor_;
    std::unique_ptr<LogindSleepWake> sleepWake_;
    QStringList events_;
};

TEST_F(LogindSleepWakeIntegrationTest, AnnouncesSleepThenWakeFromTheManagerOnly)
{
    listen();
    // The match rule reaches the bus asynchronously; a first wake that
    // arrives proves it is in place (wakes sent before it may be lost).
    ASSERT_TRUE(spinUntil(
        [&] {
            prepareForSleep(*logind_, false);
            return !events_.isEmpty();
        },
        10'000));

    // Neither another sender nor another interface counts.
    prepareForSleep(*impostor_, true);
    prepareForSleep(*logind_, true, "org.freedesktop.login1.Session");
    prepareForSleep(*logind_, true);
    prepareForSleep(*logind_, false);
    ASSERT_TRUE(spinUntil([&] { return events_.contains(QStringLiteral("sleep")) && events_.last() == u"wake"; },
                          10'000))
        << events_.join(u' ').toStdString();
    EXPECT_EQ(events_.count(QStringLiteral("sleep")), 1) << events_.join(u' ').toStdString();
    EXPECT_EQ(events_.mid(events_.size() - 2), (QStringList{QStringLiteral("sleep"), QStringLiteral("wake")}));
}

TEST(LogindSleepWake, WithoutABusNothingListens)
{
    LogindSleepWake sleepWake(QDBusConnection(QStringLiteral("logind-test-never-connected")));
    EXPECT_FALSE(sleepWake.isListening());
}

} // namespace
} // namespace larkspin

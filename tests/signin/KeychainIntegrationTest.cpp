#include "signin/KeychainStore.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/PrivateSessionBus.h"
#include "platform/linux/QtKeychainBackend.h"
#include "platform/linux/SecretServiceLock.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// The tests below talk to a real Secret Service on a private session bus that
// they start themselves; nothing touches the user's own session or keyring.

const QString kService = QStringLiteral("Larkspin Integration");

// Every call to the real store runs on the keychain's queue, as in the app;
// these wait for it with events flowing.
Result<std::optional<QString>> load(const QString& account, const QString& service = kService)
{
    return QCoro::waitFor(KeychainStore::run([=] { return KeychainStore::load(service, account); }));
}

Result<void> save(const QString& account, const QString& value)
{
    return QCoro::waitFor(KeychainStore::run([=] { return KeychainStore::save(kService, account, value); }));
}

Result<void> remove(const QString& account)
{
    return QCoro::waitFor(KeychainStore::run([=] { return KeychainStore::remove(kService, account); }));
}

// Every file under root whose bytes contain needle.
QStringList filesContaining(const QString& root, const QByteArray& needle)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            found.append(file.fileName());
        }
    }
    return found;
}

class KeychainIntegrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        bus_ = new test::PrivateSessionBus;
        keyring_ = new test::PrivateKeyring;
        setupError_ = startKeyring();
    }

    // The bus is never stopped: a GLib client ends its process when its
    // session bus goes, so the bus stays up until this process ends, and
    // ends with it.
    static void TearDownTestSuite()
    {
        KeychainStore::setBackend(nullptr);
        delete keyring_;
        keyring_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(setupError_.isEmpty()) << setupError_.toStdString();
        KeychainStore::setBackend(backend);
    }

    void TearDown() override
    {
        (void)test::PrivateKeyring::unlock(bus_->address()); // for the next test, whatever this one left
        for (const char* account : {"a", "b", "binary", "threads", "locked"}) {
            (void)remove(QString::fromLatin1(account));
        }
        KeychainStore::setBackend(nullptr);
    }

    static QString startKeyring()
    {
        if (!folder_->isValid()) {
            return QStringLiteral("no temporary folder");
        }
        if (const QString why = bus_->start(); !why.isEmpty()) {
            return why;
        }
        if (const QString why = keyring_->start(bus_->address(), folder_->path()); !why.isEmpty()) {
            return why;
        }
        // From here on, every Secret Service client in this process uses the
        // private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        return QString();
    }

    static QTemporaryDir* folder_;
    static test::PrivateSessionBus* bus_;
    static test::PrivateKeyring* keyring_;
    static QString setupError_;

    std::shared_ptr<QtKeychainBackend> backend = std::make_shared<QtKeychainBackend>();
};

QTemporaryDir* KeychainIntegrationTest::folder_ = nullptr;
test::PrivateSessionBus* KeychainIntegrationTest::bus_ = nullptr;
test::PrivateKeyring* KeychainIntegrationTest::keyring_ = nullptr;
QString KeychainIntegrationTest::setupError_;

TEST_F(KeychainIntegrationTest, StoresReadsUpdatesAndDeletesItems)
{
    const QString secret = QStringLiteral("s3cr3t-Ünïcødé-🎵-integration");
    EXPECT_EQ(load("a"), std::nullopt);

    ASSERT_TRUE(save("a", secret));
    ASSERT_TRUE(save("b", "second"));
    EXPECT_EQ(load("a"), secret);
    EXPECT_EQ(load("b"), QStringLiteral("second"));
    EXPECT_EQ(load("a", QStringLiteral("Another Service")), std::nullopt);

    ASSERT_TRUE(save("a", "updated"));
    EXPECT_EQ(load("a"), QStringLiteral("updated"));
    ASSERT_TRUE(save("a", ""));
    EXPECT_EQ(load("a"), QString());

    EXPECT_TRUE(remove("a"));
    EXPECT_EQ(load("a"), std::nullopt);
    EXPECT_TRUE(remove("a")) << "removing a missing item is no failure";
    EXPECT_EQ(load("b"), QStringLiteral("second"));
}

TEST_F(KeychainIntegrationTest, ANonUtf8ValueReadsAsAbsent)
{
    const QByteArray bytes("\xFF\xFE not text \xC0\xAF", 16);
    ASSERT_TRUE(QCoro::waitFor(KeychainStore::run([&] { return backend->write(kService, "binary", bytes); })));
    const auto read = QCoro::waitFor(KeychainStore::run([&] { return backend->read(kService, "binary"); }));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes) << "the store keeps the bytes exactly";
    EXPECT_EQ(load("binary"), std::nullopt);
}

TEST_F(KeychainIntegrationTest, RefusesTheMainThreadAndKeepsNothingInTheClear)
{
    const QString secret = QStringLiteral("never-on-disk-7f3a9c");
    const Result<void> onMain = backend->write(kService, "threads", secret.toUtf8());
    ASSERT_FALSE(onMain) << "a call on the main thread would block it";
    EXPECT_EQ(onMain.error().code, QString(KeychainBackend::kFailed));
    EXPECT_EQ(load("threads"), std::nullopt) << "and nothing was written";

    ASSERT_TRUE(save("threads", secret));
    EXPECT_EQ(load("threads"), secret);
    EXPECT_EQ(filesContaining(folder_->path(), secret.toUtf8()), QStringList());
}

// A locked keyring (an auto-login session before the user unlocks it) with no
// prompter answers every read as if nothing were stored. That is no answer:
// the read fails as locked, and the lock watch tells when it unlocks.
TEST_F(KeychainIntegrationTest, ALockedKeyringIsNotAMissingItemAndTheWatchHearsItUnlock)
{
    ASSERT_TRUE(save("locked", "kept-behind-the-lock"));
    ASSERT_EQ(test::PrivateKeyring::lock(bus_->address()), QString());
    QDBusConnection privateBus = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("keychain-lock-test"));
    ASSERT_EQ(SecretServiceLock::defaultCollectionLocked(privateBus), std::optional<bool>(true));

    for (const char* account : {"locked", "never-stored"}) {
        const Result<std::optional<QString>> read = load(QString::fromLatin1(account));
        ASSERT_FALSE(read) << account << " read as " << (read->has_value() ? "a value" : "missing");
        EXPECT_EQ(read.error().code, QString(KeychainBackend::kLocked)) << account;
    }
    // The store answers a delete as done and keeps the item.
    const Result<void> removed = remove("locked");
    ASSERT_FALSE(removed) << "a locked item is not removed";
    EXPECT_EQ(removed.error().code, QString(KeychainBackend::kLocked));
    const Result<void> written = save("locked", "written-while-locked");
    ASSERT_FALSE(written) << "nothing is written into a locked store";
    EXPECT_EQ(written.error().code, QString(KeychainBackend::kLocked));

    {
        SecretServiceLock lock(privateBus);
        int unlocked = 0;
        QObject::connect(&lock, &SecretStoreLock::unlocked, [&] { ++unlocked; });
        lock.watch();
        // No prompter on this bus: the prompt is dismissed and it stays locked.
        lock.requestUnlock();
        EXPECT_FALSE(test::waitUntil([&] { return unlocked > 0; }, 1000));

        ASSERT_EQ(test::PrivateKeyring::unlock(bus_->address()), QString());
        EXPECT_TRUE(test::waitUntil([&] { return unlocked > 0; }, 5000)) << "the unlock was never heard";
        EXPECT_FALSE(test::waitUntil([&] { return unlocked > 1; }, 300)) << "one word for one unlock";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("keychain-lock-test"));
    EXPECT_EQ(load("locked"), QStringLiteral("kept-behind-the-lock"));
}

// Without a secret service every call fails and nothing lands in a file. The
// check runs in a child process, because a process keeps the first session
// bus it connects to.
class KeychainWithoutSecretServiceIntegrationTest : public ::testing::Test {};

TEST_F(KeychainWithoutSecretServiceIntegrationTest, EveryCallFailsAndNothingIsWrittenInTheClear)
{
    const QByteArray secret = "plain-text-must-not-appear-51c2";
    if (qEnvironmentVariableIsSet("LARKSPIN_KEYCHAIN_CHILD")) {
        auto backend = std::make_shared<QtKeychainBackend>();
        const Result<void> written =
            QCoro::waitFor(KeychainStore::run([&] { return backend->write(kService, "a", secret); }));
        ASSERT_FALSE(written);
        EXPECT_FALSE(written.error().code.isEmpty());
        EXPECT_FALSE(QCoro::waitFor(KeychainStore::run([&] { return backend->read(kService, "a"); })));
        EXPECT_FALSE(QCoro::waitFor(KeychainStore::run([&] { return backend->remove(kService, "a"); })));

        KeychainStore::setBackend(backend);
        EXPECT_FALSE(save("a", QString::fromUtf8(secret)));
        EXPECT_FALSE(load("a")) << "an unreachable store is an error, not a missing item";
        KeychainStore::setBackend(nullptr);

        EXPECT_EQ(filesContaining(qEnvironmentVariable("HOME"), secret), QStringList());
        return;
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::PrivateSessionBus bus;
    const QString why = bus.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LARKSPIN_KEYCHAIN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.path() + QStringLiteral("/data"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainWithoutSecretServiceIntegrationTest.*")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
} // namespace larkspin

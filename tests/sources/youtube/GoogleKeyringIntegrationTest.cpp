#include "signin/KeychainStore.h"
#include "platform/linux/QtKeychainBackend.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempAppFolders.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::jsonReply;
using test::Pending;
using test::tokenAnswer;

// The Google grant in a real Secret Service (gnome-keyring on a private
// session bus of this test's own): a sign-in stores it, a new service
// refreshes with it at launch, and sign-out removes it with the older items.
class GoogleKeyring : public test::TempAppFolders, protected test::GoogleWorld {
protected:
    static test::PrivateSessionBus& sharedBus()
    {
        // This process's secret-store client (GLib) ends the process when its
        // bus goes away, so the bus outlives every test here.
        static test::PrivateSessionBus* const instance = new test::PrivateSessionBus;
        return *instance;
    }
    static const QString& busError()
    {
        static const QString error = sharedBus().start();
        return error;
    }

    void SetUp() override
    {
        TempAppFolders::SetUp();
        ASSERT_TRUE(busError().isEmpty()) << busError().toStdString();
        const QString why = keyring.start(sharedBus().address(), path(QStringLiteral("keyring")));
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        qputenv("DBUS_SESSION_BUS_ADDRESS", sharedBus().address().toUtf8());
        KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
    }
    void TearDown() override
    {
        oauth.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    std::optional<QString> item(const char* account)
    {
        const Result<std::optional<QString>> read = QCoro::waitFor(KeychainStore::run(
            [service = store.service(), account] { return KeychainStore::load(service, QString::fromLatin1(account)); }));
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::nullopt;
    }

    test::PrivateKeyring keyring;
};

TEST_F(GoogleKeyring, TheGrantLandsInTheKeyringServesTheNextLaunchAndLeavesOnSignOut)
{
    backend.on(QStringLiteral("/api/oauth/exchange"), jsonReply(200, tokenAnswer("first", QStringLiteral("1//real"))));
    backend.on(QStringLiteral("/api/oauth/refresh"), jsonReply(200, tokenAnswer("second")));
    makeService({backendBase()});

    Pending<YouTubeResult<StoredOAuthToken>> signIn(oauth->signIn());
    ASSERT_EQ(answerConsent(QStringLiteral("code=c")), QString());
    ASSERT_TRUE(signIn.finish(30'000));
    ASSERT_TRUE(signIn.result->has_value()) << signIn.result->error().kindName().toStdString();
    EXPECT_EQ(item("google_refresh_token"), QStringLiteral("1//real"));

    // A later run: a new store and service, with nothing in memory.
    ASSERT_TRUE(QCoro::waitFor(KeychainStore::run([service = store.service()] {
        return KeychainStore::save(service, QStringLiteral("google_access_token"), QStringLiteral("old layout"));
    })));
    KeychainTokenStore nextStore;
    GoogleOAuthService next(GoogleOAuthService::Services{
        nextStore, network, clock, browser, OAuthConfig([&] {
            OAuthConfig::BundleValues values;
            values.clientID = QStringLiteral("client-1.apps");
            values.defaultBackendBaseURL = backendBase();
            return values;
        }()),
        GoogleOAuthService::googleEndpoints()});
    EXPECT_FALSE(next.cachedToken());
    QCoro::waitFor(next.refreshIfNeededOnLaunch());
    ASSERT_TRUE(next.cachedToken());
    EXPECT_EQ(next.cachedToken()->accessToken, QStringLiteral("second"));
    const auto refreshes = backend.requestsTo(QStringLiteral("/api/oauth/refresh"));
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_TRUE(refreshes[0].body.contains("1//real"));

    ASSERT_TRUE(QCoro::waitFor(next.signOut()));
    EXPECT_FALSE(item("google_refresh_token"));
    EXPECT_FALSE(item("google_access_token"));
    EXPECT_FALSE(next.cachedToken());
}

} // namespace
} // namespace larkspin

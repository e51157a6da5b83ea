/*
 * Checks the keychain in two layers against a fake backend that records calls and can be told to
 * fail. The first tests drive the static KeychainStore functions directly: items keyed by service
 * and account, UTF-8 decoding and errors passed up. The others drive KeychainTokenStore, which
 * persists just the refresh token and answers from memory where it can, so they compare the fake's
 * items and its call list with what the store returns. The backend is shared static state, so it
 * has to be installed before a store call and taken out afterwards.
 */
#include "signin/KeychainStore.h"
#include "signin/KeychainTokenStore.h"
#include "core/AppConfig.h"
#include "tests/support/FakeKeychainBackend.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeKeychainBackend;

const QString kService = QStringLiteral("Larkspin Test");

// The code can be chosen so that a test can check that the very error given to the fake comes back
// to the caller.
Error storeError(const char* code = "keychain_access_denied")
{
    return Error{QString::fromLatin1(code), QStringLiteral("refused")};
}

// Gives each test its own fake, installed before the body runs. TearDown takes the backend out
// again, also when a test has put another one in its place, so no test inherits the items or
// failures of the one before.
class KeychainFixture : public ::testing::Test {
protected:
    void SetUp() override { KeychainStore::setBackend(fake); }
    void TearDown() override { KeychainStore::setBackend(nullptr); }

    std::shared_ptr<FakeKeychainBackend> fake = std::make_shared<FakeKeychainBackend>();
};

using KeychainStoreTest = KeychainFixture;

TEST_F(KeychainStoreTest, SavesLoadsReplacesAndRemovesByServiceAndAccount)
{
    const QString text = QStringLiteral("pässwörd ✓ 🎵");
    ASSERT_TRUE(KeychainStore::save(kService, "a", text));
    ASSERT_TRUE(KeychainStore::save(kService, "b", "other"));
    ASSERT_TRUE(KeychainStore::save("Other Service", "a", "elsewhere"));

    EXPECT_EQ(fake->item(kService, "a"), text.toUtf8()) << "the item holds the text's UTF-8 bytes";
    EXPECT_EQ(KeychainStore::load(kService, "a"), text);
    EXPECT_EQ(KeychainStore::load("Other Service", "a"), QStringLiteral("elsewhere"));

    ASSERT_TRUE(KeychainStore::save(kService, "a", ""));
    EXPECT_EQ(KeychainStore::load(kService, "a"), QString()) << "an empty value is a stored value";
    // The three are a and b under kService and a under the other service. The second save of a
    // added none.
    EXPECT_EQ(fake->itemCount(), 3) << "saving over an item replaces it";

    EXPECT_TRUE(KeychainStore::remove(kService, "a"));
    EXPECT_EQ(KeychainStore::load(kService, "a"), std::nullopt);
    EXPECT_TRUE(KeychainStore::remove(kService, "a")) << "removing a missing item is no failure";
    EXPECT_EQ(KeychainStore::load(kService, "b"), QStringLiteral("other"));
    EXPECT_EQ(KeychainStore::load("Other Service", "a"), QStringLiteral("elsewhere"));
}

TEST_F(KeychainStoreTest, ValuesThatAreNotUtf8ReadAsAbsent)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    // Well-formed input comes back whole, with its byte-order mark or embedded NUL. Malformed
    // input gives no value at all, rather than text with replacement characters. The embedded NUL
    // needs the explicit length 3, since a plain C string would end at the NUL after one byte.
    const Case cases[] = {
        {"plain", QByteArray("token"), QStringLiteral("token")},
        {"four-byte scalar", QByteArray("\xF0\x9F\x8E\xB5"), QString::fromUtf8("\xF0\x9F\x8E\xB5")},
        {"leading byte-order mark is kept", QByteArray("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x'},
        {"embedded NUL", QByteArray("a\0b", 3), QStringLiteral("a") + QChar(0) + u'b'},
        {"Latin-1 byte", QByteArray("caf\xE9"), std::nullopt},
        {"lone continuation byte", QByteArray("\x80"), std::nullopt},
        {"overlong slash", QByteArray("\xC0\xAF"), std::nullopt},
        {"encoded surrogate", QByteArray("\xED\xA0\x80"), std::nullopt},
        {"above U+10FFFF", QByteArray("\xF4\x90\x80\x80"), std::nullopt},
        {"truncated at the end", QByteArray("ok\xE2\x82"), std::nullopt},
        {"0xFF byte", QByteArray("\xFF\xFE"), std::nullopt},
    };
    for (const Case& c : cases) {
        // Put straight into the fake, because save takes text and encodes it, and so could not
        // leave malformed bytes behind.
        fake->put(kService, "item", c.bytes);
        const Result<std::optional<QString>> loaded = KeychainStore::load(kService, "item");
        // Bytes that do not decode are a successful load without a value, so the outer result is
        // checked before the optional inside it.
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(*loaded, c.expected) << c.name;
    }
}

TEST_F(KeychainStoreTest, FailuresReachTheCaller)
{
    fake->failWrites(storeError());
    const Result<void> saved = KeychainStore::save(kService, "a", "secret");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, QStringLiteral("keychain_access_denied"));
    EXPECT_EQ(fake->item(kService, "a"), std::nullopt);

    // Lifts the write failure so that a real item is in place. Without it the failed read below
    // could not be told from a missing item, and the failed remove would have nothing to keep.
    fake->failWrites(std::nullopt);
    ASSERT_TRUE(KeychainStore::save(kService, "a", "secret"));

    fake->failReads(storeError("keychain_failed"));
    EXPECT_FALSE(KeychainStore::load(kService, "a")) << "an unreadable store is an error, not a missing item";

    fake->failRemoves(storeError());
    EXPECT_FALSE(KeychainStore::remove(kService, "a"));
    EXPECT_TRUE(fake->item(kService, "a").has_value());
}

TEST_F(KeychainStoreTest, WithoutABackendEveryCallFails)
{
    KeychainStore::setBackend(nullptr);
    const Result<void> saved = KeychainStore::save(kService, "a", "secret");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, QString(KeychainBackend::kUnavailable));
    EXPECT_FALSE(KeychainStore::load(kService, "a"));
    EXPECT_FALSE(KeychainStore::remove(kService, "a"));
}

TEST_F(KeychainStoreTest, InMemoryItemsKeepValuesPerServiceAndAccount)
{
    // Replaces the fixture's fake for this test, so the values checked here come from the
    // in-memory backend itself.
    KeychainStore::setBackend(std::make_shared<KeychainStore::InMemoryItems>());
    ASSERT_TRUE(KeychainStore::save(kService, "a", "one"));
    ASSERT_TRUE(KeychainStore::save(kService, "a", "two"));
    ASSERT_TRUE(KeychainStore::save("Other", "a", "three"));
    EXPECT_EQ(KeychainStore::load(kService, "a"), QStringLiteral("two"));
    EXPECT_EQ(KeychainStore::load("Other", "a"), QStringLiteral("three"));
    EXPECT_EQ(KeychainStore::load(kService, "b"), std::nullopt);
    EXPECT_TRUE(KeychainStore::remove(kService, "a"));
    EXPECT_EQ(KeychainStore::load(kService, "a"), std::nullopt);
    EXPECT_EQ(KeychainStore::load("Other", "a"), QStringLiteral("three"));
}

// ---- KeychainTokenStore

class KeychainTokenStoreTest : public KeychainFixture {
protected:
    // Looks into the fake instead of asking the store, so it adds nothing to the recorded reads:
    // the first test below calls it and still expects a read count of zero.
    std::optional<QByteArray> storedRefreshToken() const
    {
        return fake->item(AppConfig::keychainService(), "google_refresh_token");
    }

    const Clock::TimePoint expiry = Clock::TimePoint(1'700'000'000'000ms);
};

TEST_F(KeychainTokenStoreTest, SaveCachesTheTokenAndPersistsOnlyTheRefreshToken)
{
    KeychainTokenStore store;
    EXPECT_TRUE(fake->calls().isEmpty()) << "creating the store does not read the Keychain";

    ASSERT_TRUE(QCoro::waitFor(store.save("access-1", expiry, QStringLiteral("refresh-1"), QStringLiteral("me@example.com"))));

    // The whole record is compared, so the refresh token, expiry and e-mail must all come back
    // with the access token, although the Keychain holds just one of them.
    EXPECT_EQ(store.loadAccessToken(),
              (StoredOAuthToken{"access-1", QStringLiteral("refresh-1"), expiry, QStringLiteral("me@example.com")}));
    EXPECT_EQ(store.loadEmail(), QStringLiteral("me@example.com"));
    EXPECT_EQ(storedRefreshToken(), QByteArray("refresh-1"));
    EXPECT_EQ(fake->itemCount(), 1) << "access token, expiry and e-mail stay in memory";
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("refresh-1"));
    EXPECT_EQ(fake->callCount("read:"), 0) << "a saved refresh token is answered from memory";
}

TEST_F(KeychainTokenStoreTest, AMissingOrEmptyRefreshTokenKeepsTheOneInForce)
{
    // Covers both ways of giving no token: no value at all, and a value that is an empty string.
    // Neither may overwrite refresh-1.
    for (const std::optional<QString>& given : {std::optional<QString>(), std::optional<QString>(QString())}) {
        // Swaps the fixture's fake and the installed backend in one step. With the old fake, the
        // second round would start with the first round's item already stored.
        KeychainStore::setBackend(fake = std::make_shared<FakeKeychainBackend>());
        KeychainTokenStore store;
        ASSERT_TRUE(QCoro::waitFor(store.save("access-1", expiry, QStringLiteral("refresh-1"), std::nullopt)));
        // Drops the write made by the first save, so that the empty call list at the end speaks
        // for the second save and the loads after it.
        fake->forgetCalls();

        ASSERT_TRUE(QCoro::waitFor(store.save("access-2", expiry + 1h, given, std::nullopt)));

        const auto token = store.loadAccessToken();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->accessToken, QStringLiteral("access-2"));
        EXPECT_EQ(token->refreshToken, QStringLiteral("refresh-1"));
        EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("refresh-1"));
        EXPECT_EQ(storedRefreshToken(), QByteArray("refresh-1"));
        EXPECT_TRUE(fake->calls().isEmpty()) << "the Keychain is left alone: " << fake->calls().join(", ").toStdString();
    }
}

TEST_F(KeychainTokenStoreTest, EmailIsTrimmedAndAnAbsentOneClearsThePrevious)
{
    struct Case {
        std::optional<QString> given;
        std::optional<QString> cached;
    };
    const Case cases[] = {
        {QStringLiteral("  me@example.com\n"), QStringLiteral("me@example.com")},
        {QStringLiteral(" \t\n "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        KeychainTokenStore store;
        // Puts an older address in place first. Without it, an empty result could not show that
        // the second save cleared anything.
        ASSERT_TRUE(QCoro::waitFor(store.save("a", expiry, std::nullopt, QStringLiteral("old@example.com"))));
        ASSERT_TRUE(QCoro::waitFor(store.save("a", expiry, std::nullopt, c.given)));
        EXPECT_EQ(store.loadEmail(), c.cached) << c.given.value_or("<none>").toStdString();
        // The address is reachable in two ways, alone and inside the token, and both must give the
        // same answer.
        EXPECT_EQ(store.loadAccessToken()->email, c.cached);
    }
}

TEST_F(KeychainTokenStoreTest, LoadRefreshTokenReadsTheKeychainUntilItFindsOne)
{
    KeychainTokenStore store;
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), std::nullopt);
    EXPECT_EQ(fake->callCount("read:google_refresh_token"), 2) << "a missing item is not cached";

    fake->put(AppConfig::keychainService(), "google_refresh_token", "from-keychain");
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("from-keychain"));
    // Changes the item after it has been found once. The next load must still give the old value,
    // which shows that it came from memory.
    fake->put(AppConfig::keychainService(), "google_refresh_token", "changed-behind-our-back");
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("from-keychain"));
    // Three reads for four loads: two that found nothing, one that found the token, and none for
    // the last.
    EXPECT_EQ(fake->callCount("read:"), 3);
}

TEST_F(KeychainTokenStoreTest, ASaveDuringAKeychainReadWins)
{
    // The stored value differs from the one saved below, so a read that won would show itself as
    // stale.
    fake->put(AppConfig::keychainService(), "google_refresh_token", "stale");
    KeychainTokenStore store;
    // The task is kept and not waited for, so the save below is called before the test lets events
    // run and the read can be finished.
    QCoro::Task<Result<std::optional<QString>>> reading = store.loadRefreshToken();
    // The sign-in hands over a new token while the read is on its way.
    QCoro::Task<Result<void>> saving = store.save("access", expiry, QStringLiteral("fresh"), std::nullopt);

    // The load began before the save and still has to give the newer token, not the one it set out
    // to read.
    EXPECT_EQ(QCoro::waitFor(std::move(reading)), QStringLiteral("fresh"));
    ASSERT_TRUE(QCoro::waitFor(std::move(saving)));
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("fresh"));
    EXPECT_EQ(store.loadAccessToken()->refreshToken, QStringLiteral("fresh"));
}

TEST_F(KeychainTokenStoreTest, AFailedKeychainWriteIsReportedAndTheTokenStaysUsable)
{
    KeychainTokenStore store;
    fake->failWrites(storeError());

    const Result<void> saved = QCoro::waitFor(store.save("access", expiry, QStringLiteral("refresh"), std::nullopt));

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, QStringLiteral("keychain_access_denied"));
    EXPECT_EQ(storedRefreshToken(), std::nullopt);
    // The fake holds no item, so this can only come from memory. A refused write costs persistence
    // but not the session in progress.
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), QStringLiteral("refresh"));
    EXPECT_EQ(store.loadAccessToken()->refreshToken, QStringLiteral("refresh"));
}

TEST_F(KeychainTokenStoreTest, ClearDeletesEveryAccountInOrderAndEmptiesTheCaches)
{
    // A save writes none of these three accounts, so they are planted by hand to show that clear
    // deletes them too.
    const QString service = AppConfig::keychainService();
    for (const char* account : {"google_access_token", "google_token_expiry", "google_user_email"}) {
        fake->put(service, account, "legacy");
    }
    KeychainTokenStore store;
    ASSERT_TRUE(QCoro::waitFor(store.save("access", expiry, QStringLiteral("refresh"), QStringLiteral("me@example.com"))));
    // The call list is compared as a whole below, so the write made by the save has to be dropped
    // first.
    fake->forgetCalls();

    EXPECT_TRUE(QCoro::waitFor(store.clear()));

    // The list comparison fixes the order as well as the accounts: the refresh token goes first.
    EXPECT_EQ(fake->calls(), (QStringList{"remove:google_refresh_token", "remove:google_access_token",
                                          "remove:google_token_expiry", "remove:google_user_email"}));
    EXPECT_EQ(fake->itemCount(), 0);
    EXPECT_EQ(store.loadAccessToken(), std::nullopt);
    EXPECT_EQ(store.loadEmail(), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(store.loadRefreshToken()), std::nullopt);
    // The one read is the load just above. Until then the list held nothing but the four removes,
    // so the earlier token was really gone from memory.
    EXPECT_EQ(fake->callCount("read:google_refresh_token"), 1) << "after clear the Keychain is asked again";
}

TEST_F(KeychainTokenStoreTest, AFailedDeleteIsReportedButSignsOutInMemory)
{
    KeychainTokenStore store;
    ASSERT_TRUE(QCoro::waitFor(store.save("access", expiry, QStringLiteral("refresh"), std::nullopt)));
    fake->failRemoves(storeError("keychain_failed"));

    const Result<void> cleared = QCoro::waitFor(store.clear());

    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().code, QStringLiteral("keychain_failed"));
    // Each remove is refused, yet the first failure does not stop the other three. The error still
    // reaches the caller, as checked above.
    EXPECT_EQ(fake->callCount("remove:"), 4) << "every account is still attempted";
    // Signing out in memory does not depend on the Keychain: the access token is gone although no
    // delete succeeded.
    EXPECT_EQ(store.loadAccessToken(), std::nullopt);
}

} // namespace
} // namespace larkspin

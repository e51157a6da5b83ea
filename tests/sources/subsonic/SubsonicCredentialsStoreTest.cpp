/*
 * Checks how SubsonicCredentialsStore forms, caches, migrates and clears a sign-in, with a fake
 * Keychain that logs its calls. Tests plant raw items in the fake or go through save, then call
 * restore, which reads the Keychain, and load, which returns what the store holds. The log shows
 * which items were touched and in what order, which is how caching and migration are told apart
 * from a fresh read. The fake outlives the store across restart, so a test can play several runs
 * of the program over the same stored items.
 */
#include "sources/subsonic/SubsonicCredentialsStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "tests/support/FakeKeychainBackend.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {

void PrintTo(const SubsonicCredentials& c, std::ostream* os)
{
    *os << "{" << c.serverURL.toString().toStdString() << ", user=" << c.username.toStdString()
        << ", token=" << c.token.toStdString() << ", salt=" << c.salt.toStdString()
        << ", apiKey=" << (c.apiKey ? c.apiKey->toStdString() : "<none>") << "}";
}

namespace {

using test::FakeKeychainBackend;

// The port, the encoded space and the trailing slash are there to be lost: an address stored or
// parsed carelessly would no longer compare equal after a round trip.
const QUrl kServer(QStringLiteral("https://music.example.org:4533/sub%20sonic/"));
const QString kToken = QStringLiteral("26719a1196d2a940705a59634eb18eab");
const QString kSalt = QStringLiteral("c19b2d4f6a8e0f13");

// The expected value for a sign-in by user name, token and salt. The absent API key is part of the
// comparison, so an empty key in its place would fail.
SubsonicCredentials tokenMode(QUrl url = kServer, QString user = "alice")
{
    return SubsonicCredentials{std::move(url), std::move(user), kToken, kSalt, std::nullopt};
}

// With an API key the other three fields are expected to be empty, whatever was passed in or
// stored beside the key. QString treats null and empty as equal, so a stored "" still matches.
SubsonicCredentials apiKeyMode(QString key)
{
    return SubsonicCredentials{kServer, QString(), QString(), QString(), std::move(key)};
}

class SubsonicCredentialsStoreTest : public ::testing::Test {
protected:
    // The backend is installed for the whole process, so TearDown takes it out again and the next
    // test starts without this fixture's items.
    void SetUp() override { KeychainStore::setBackend(fake); }
    void TearDown() override { KeychainStore::setBackend(nullptr); }

    // A new run: a new store with nothing cached, the Keychain stays.
    void restart()
    {
        store = std::make_unique<SubsonicCredentialsStore>();
        // Clearing the log here lets call lists and counts after a restart cover the new run
        // alone.
        fake->forgetCalls();
    }

    // What the store holds once it has read the Keychain.
    std::optional<SubsonicCredentials> loaded()
    {
        // The read happens in restore; load then answers from memory. Because a failed restore is
        // reported here as a test failure, tests that expect the Keychain to fail call restore
        // themselves.
        const Result<void> restored = QCoro::waitFor(store->restore());
        EXPECT_TRUE(restored) << (restored ? "" : restored.error().code.toStdString());
        return store->load();
    }

    // Planting an item this way leaves no entry in the call log, so a test can do it after
    // forgetCalls and still compare the log exactly.
    void putItem(const char* account, const QByteArray& value) { fake->put(service, account, value); }

    // Fills the older layout, one item per field. The address can be replaced to plant one that
    // does not parse.
    void putLegacy(const QString& url = kServer.toString(QUrl::FullyEncoded))
    {
        putItem("subsonic_server_url", url.toUtf8());
        putItem("subsonic_username", "legacy-user");
        putItem("subsonic_token", kToken.toUtf8());
        putItem("subsonic_salt", kSalt.toUtf8());
    }

    // Reads the fake directly and not through the store, so a mistake shared by the store's
    // writing and reading would still show. A missing item or one that is not a JSON object gives
    // an empty object.
    QJsonObject storedObject() const
    {
        const auto bytes = fake->item(service, "subsonic_credentials_v2");
        return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }

    const QString service = AppConfig::keychainService();
    std::shared_ptr<FakeKeychainBackend> fake = std::make_shared<FakeKeychainBackend>();
    // Built before SetUp installs the fake and never handed it, so these tests rest on the store
    // finding the backend when it makes a call.
    std::unique_ptr<SubsonicCredentialsStore> store = std::make_unique<SubsonicCredentialsStore>();
};

TEST_F(SubsonicCredentialsStoreTest, NothingStoredLoadsNoneAndReadsTheKeychainOnce)
{
    EXPECT_EQ(loaded(), std::nullopt);
    EXPECT_FALSE(store->isConfigured());
    // isConfigured ran before this check, so the exact list also shows that asking it causes no
    // further read.
    EXPECT_EQ(fake->calls(), (QStringList{"read:subsonic_credentials_v2", "read:subsonic_server_url"}))
        << "the legacy search ends at the first missing item";
}

TEST_F(SubsonicCredentialsStoreTest, AKeychainThatCannotBeReadIsNotTheSameAsNoCredentials)
{
    // A complete, usable item is in place, so an empty answer below could come only from the
    // failed read.
    putItem("subsonic_credentials_v2", QJsonDocument(QJsonObject{{"serverURL", kServer.toString(QUrl::FullyEncoded)},
                                                                 {"username", "alice"},
                                                                 {"token", kToken},
                                                                 {"salt", kSalt}})
                                           .toJson());
    // The same store goes through both failures without a restart. If the first one had been
    // remembered, the second code would not be reported and the load at the end would come back
    // empty.
    for (const char* code : {"keychain_unavailable", "keychain_access_denied"}) {
        fake->failReads(Error{QString::fromLatin1(code), QStringLiteral("not yet")});
        const Result<void> restored = QCoro::waitFor(store->restore());
        ASSERT_FALSE(restored) << code;
        EXPECT_EQ(restored.error().code, QString::fromLatin1(code));
        EXPECT_FALSE(store->isRestored()) << code << ": the next restore asks again";
        EXPECT_EQ(fake->callCount("write:") + fake->callCount("remove:"), 0) << code << ": nothing is rewritten";
    }
    fake->failReads(std::nullopt);
    EXPECT_EQ(loaded(), tokenMode()) << "once the Keychain answers, the stored server is back";
}

// The rule the rows spell out: fields are trimmed, an API key that is not blank wins and empties
// the other three, and without one the user name, token and salt are needed. So " k3y " beside a
// user name becomes key "k3y" alone, while a key of blanks falls back to token mode. A field of
// the wrong type spoils the whole item, even an apiKey of 1 beside a good token.
TEST_F(SubsonicCredentialsStoreTest, CombinedItemIsReadThroughTheFormingRule)
{
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<SubsonicCredentials> expected;
    };
    // These pieces spell the same values as kServer, kToken and kSalt, so a row that should
    // succeed can expect plain tokenMode().
    const QByteArray url = R"("serverURL":"https://music.example.org:4533/sub%20sonic/")";
    const QByteArray secret = R"("token":"26719a1196d2a940705a59634eb18eab","salt":"c19b2d4f6a8e0f13")";
    // In the raw strings \n and \t stay as JSON escapes and become blanks only when decoded. The
    // row that is not UTF-8 uses an ordinary literal instead, because its \xFF\xFE must be real
    // bytes in the item.
    const Case cases[] = {
        {"token mode without apiKey", "{" + url + R"(,"username":"alice",)" + secret + "}", tokenMode()},
        {"blank api key falls to token mode",
         "{" + url + R"(,"username":"alice",)" + secret + R"(,"apiKey":"  \n"})", tokenMode()},
        {"null api key", "{" + url + R"(,"username":"alice",)" + secret + R"(,"apiKey":null})", tokenMode()},
        {"api key wins over a user name",
         "{" + url + R"(,"username":"alice",)" + secret + R"(,"apiKey":" k3y "})", apiKeyMode("k3y")},
        {"api-key mode with empty fields",
         "{" + url + R"(,"username":"","token":"","salt":"","apiKey":"k3y"})", apiKeyMode("k3y")},
        {"blanks are trimmed",
         "{" + url + R"(,"username":" alice\t","token":" 26719a1196d2a940705a59634eb18eab","salt":"c19b2d4f6a8e0f13\n"})",
         tokenMode()},
        {"missing salt", "{" + url + R"(,"username":"alice","token":"t"})", std::nullopt},
        {"empty token", "{" + url + R"(,"username":"alice","token":" ","salt":"s"})", std::nullopt},
        {"null user name", "{" + url + R"(,"username":null,)" + secret + "}", std::nullopt},
        {"user name of the wrong type", "{" + url + R"(,"username":7,)" + secret + "}", std::nullopt},
        {"api key of the wrong type", "{" + url + R"(,"username":"alice",)" + secret + R"(,"apiKey":1})", std::nullopt},
        {"address that does not parse", R"({"serverURL":"http://exa mple.org","username":"alice",)" + secret + "}",
         std::nullopt},
        {"empty address", R"({"serverURL":"","username":"alice",)" + secret + "}", std::nullopt},
        {"not JSON", "serverURL=https://music.example.org", std::nullopt},
        {"JSON array", "[]", std::nullopt},
        {"not UTF-8", "{" + url + ",\"username\":\"al\xFF\xFEice\"," + secret + "}", std::nullopt},
    };
    for (const Case& c : cases) {
        // Without a new store the value cached from an earlier row would answer for this one.
        restart();
        putItem("subsonic_credentials_v2", c.json);
        EXPECT_EQ(loaded(), c.expected) << c.name;
        EXPECT_EQ(store->isConfigured(), c.expected.has_value()) << c.name;
        EXPECT_EQ(fake->callCount("write:"), 0) << c.name << ": an unusable item is neither repaired nor replaced";
    }
}

TEST_F(SubsonicCredentialsStoreTest, LoadIsCachedForTheRun)
{
    ASSERT_TRUE(QCoro::waitFor(store->save(kServer, "alice", kToken, kSalt, std::nullopt)));
    restart();
    EXPECT_EQ(loaded(), tokenMode());

    // An empty object forms no credentials, so getting alice back shows that the value came from
    // memory.
    putItem("subsonic_credentials_v2", "{}");
    EXPECT_EQ(loaded(), tokenMode());
    EXPECT_TRUE(store->isConfigured());
    // The one read is the combined item right after the restart; the second restore asked for
    // nothing.
    EXPECT_EQ(fake->callCount("read:"), 1);
}

TEST_F(SubsonicCredentialsStoreTest, LegacyItemsAreMigratedWhenTheCombinedItemIsUnusable)
{
    putLegacy();
    // The space in the host makes this address unusable. Its user name differs from the legacy
    // one, so the expected value shows which source was taken.
    putItem("subsonic_credentials_v2", R"({"serverURL":"http://exa mple.org","username":"x","token":"y","salt":"z"})");

    const SubsonicCredentials legacy = tokenMode(kServer, "legacy-user");
    EXPECT_EQ(loaded(), legacy);

    const QJsonObject stored = storedObject();
    EXPECT_EQ(stored.value("serverURL").toString(), kServer.toString(QUrl::FullyEncoded));
    EXPECT_EQ(stored.value("username").toString(), QStringLiteral("legacy-user"));
    EXPECT_FALSE(stored.contains("apiKey"));
    EXPECT_TRUE(fake->item(service, "subsonic_salt")) << "the legacy items stay";

    // The legacy items are still there, so the call list matters here: with nothing but the
    // combined item read, the migrated copy must have been usable by itself.
    restart();
    EXPECT_EQ(loaded(), legacy);
    EXPECT_EQ(fake->calls(), QStringList{QStringLiteral("read:subsonic_credentials_v2")}) << "the next run reads the combined item";
}

TEST_F(SubsonicCredentialsStoreTest, IncompleteOrUnusableLegacyItemsLoadNone)
{
    // Each round leaves three of the four legacy items. The store must neither load such a partial
    // set nor write it out as a combined item.
    for (const char* missing : {"subsonic_server_url", "subsonic_username", "subsonic_token", "subsonic_salt"}) {
        restart();
        putLegacy();
        fake->remove(service, missing);
        EXPECT_EQ(loaded(), std::nullopt) << missing;
        EXPECT_EQ(fake->callCount("write:"), 0);
    }
    restart();
    putLegacy(QStringLiteral("http://exa mple.org"));
    EXPECT_EQ(loaded(), std::nullopt) << "an address that does not parse";
}

TEST_F(SubsonicCredentialsStoreTest, SaveStoresTheFormedValue)
{
    // Blanks surround every text argument: " alice " is stored as "alice", the token loses its
    // newline and the salt its leading space. The API key of one blank counts as none, so the
    // stored object has no apiKey member at all.
    ASSERT_TRUE(QCoro::waitFor(store->save(kServer, " alice ", kToken + "\n", " " + kSalt, QStringLiteral(" "))));
    EXPECT_EQ(storedObject(), (QJsonObject{{"serverURL", kServer.toString(QUrl::FullyEncoded)},
                                           {"username", "alice"},
                                           {"token", kToken},
                                           {"salt", kSalt}}));
    EXPECT_EQ(loaded(), tokenMode());

    // The user name, token and salt are valid here, yet the key takes over: they are written as
    // empty strings and "\tk3y " as "k3y". The four basic members stay in the object in both
    // modes.
    ASSERT_TRUE(QCoro::waitFor(store->save(kServer, "alice", kToken, kSalt, QStringLiteral("\tk3y "))));
    EXPECT_EQ(storedObject(), (QJsonObject{{"serverURL", kServer.toString(QUrl::FullyEncoded)},
                                           {"username", ""},
                                           {"token", ""},
                                           {"salt", ""},
                                           {"apiKey", "k3y"}}));
    EXPECT_EQ(loaded(), apiKeyMode("k3y"));

    // The loads above can be answered from memory; after the restart the value has to come from
    // the stored item.
    restart();
    EXPECT_EQ(loaded(), apiKeyMode("k3y")) << "what is written reads back the same";
}

TEST_F(SubsonicCredentialsStoreTest, SaveWithoutUsableCredentialsClearsEverything)
{
    struct Case {
        const char* name;
        QUrl url;
        QString username;
        QString token;
    };
    // The salt passed with each row is good, so the empty token or the invalid address alone makes
    // the credentials unusable.
    const Case cases[] = {
        {"user name but empty token", kServer, "alice", ""},
        {"invalid address", QUrl(), "alice", kToken},
    };
    for (const Case& c : cases) {
        restart();
        // Both layouts are filled before the clearing save. The legacy items have to go as well,
        // because the next restore would otherwise find them and bring the old sign-in back.
        putLegacy();
        ASSERT_TRUE(QCoro::waitFor(store->save(kServer, "alice", kToken, kSalt, std::nullopt)));
        fake->forgetCalls();

        EXPECT_TRUE(QCoro::waitFor(store->save(c.url, c.username, c.token, kSalt, std::nullopt))) << c.name;

        EXPECT_EQ(fake->calls(), (QStringList{"remove:subsonic_credentials_v2", "remove:subsonic_server_url",
                                              "remove:subsonic_username", "remove:subsonic_token",
                                              "remove:subsonic_salt"}))
            << c.name;
        EXPECT_EQ(fake->itemCount(), 0) << c.name;
        EXPECT_EQ(loaded(), std::nullopt) << c.name;
    }
}

TEST_F(SubsonicCredentialsStoreTest, AfterClearTheKeychainIsNotReadAgain)
{
    EXPECT_TRUE(QCoro::waitFor(store->clear()));
    fake->forgetCalls();
    // Planted behind the store's back after clear. Bob would appear if restore went to the
    // Keychain, so clear alone must count as knowing the answer for this run.
    putItem("subsonic_credentials_v2", QJsonDocument(QJsonObject{{"serverURL", "https://other.example"},
                                                                 {"username", "bob"},
                                                                 {"token", "t"},
                                                                 {"salt", "s"}})
                                           .toJson());
    EXPECT_EQ(loaded(), std::nullopt);
    EXPECT_TRUE(fake->calls().isEmpty());
}

TEST_F(SubsonicCredentialsStoreTest, KeychainFailuresAreReportedWhileTheRunKeepsItsValue)
{
    fake->failWrites(Error{"keychain_access_denied", "refused"});
    const Result<void> saved = QCoro::waitFor(store->save(kServer, "alice", kToken, kSalt, std::nullopt));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, QStringLiteral("keychain_access_denied"));
    // save puts the new value in force even though the write was refused; the error tells the
    // caller that it will not survive the run.
    EXPECT_EQ(loaded(), tokenMode()) << "the value stays in force for this run";
    restart();
    EXPECT_EQ(loaded(), std::nullopt) << "but was never stored";

    fake->failWrites(std::nullopt);
    ASSERT_TRUE(QCoro::waitFor(store->save(kServer, "alice", kToken, kSalt, std::nullopt)));
    // Removals start to fail only after a successful save, so there is an item that clear cannot
    // delete. The store must still forget its own value, as the last check shows.
    fake->failRemoves(Error{"keychain_failed", "broken"});
    const Result<void> cleared = QCoro::waitFor(store->clear());
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().code, QStringLiteral("keychain_failed"));
    EXPECT_EQ(loaded(), std::nullopt);
}

TEST_F(SubsonicCredentialsStoreTest, AKeychainThatCannotBeAskedIsNeitherStoredNorAbsentUntilItAnswers)
{
    using Presence = SubsonicCredentialsStore::Presence;
    putItem("subsonic_credentials_v2",
            R"({"serverURL":"https://music.example.org","username":"alice","token":"t","salt":"s"})");
    // Each code begins with a new store, since an answer kept from the round before would hide
    // whether the failure was remembered.
    for (const char* code : {"keychain_unavailable", "keychain_access_denied", "keychain_failed"}) {
        SCOPED_TRACE(code);
        restart();
        EXPECT_EQ(store->presence(), Presence::unknown) << "not read yet";
        fake->failReads(Error{code, "not yet"});
        EXPECT_FALSE(QCoro::waitFor(store->restore()));
        EXPECT_EQ(store->load(), std::nullopt);
        EXPECT_EQ(store->presence(), Presence::unknown)
            << "a failed read is not remembered as 'nothing stored'";

        // No restart here: the very store that failed has to ask again and move from unknown to
        // stored.
        fake->failReads(std::nullopt);
        EXPECT_TRUE(loaded().has_value());
        EXPECT_EQ(store->presence(), Presence::stored);
    }
    restart();
    // With no backend at all the restore fails like a refused read, and the presence stays unknown
    // instead of turning into absent.
    KeychainStore::setBackend(nullptr);
    EXPECT_FALSE(QCoro::waitFor(store->restore()));
    EXPECT_EQ(store->presence(), Presence::unknown) << "no secret store installed yet";
    KeychainStore::setBackend(fake);
    // This read succeeds but yields nothing that forms credentials. That is a firm answer, so the
    // presence is absent and not unknown.
    fake->put(service, "subsonic_credentials_v2", "");
    restart();
    EXPECT_EQ(loaded(), std::nullopt);
    EXPECT_EQ(store->presence(), Presence::absent);
}

TEST_F(SubsonicCredentialsStoreTest, RestoresQueuedTogetherReadTheKeychainOnce)
{
    putItem("subsonic_credentials_v2",
            R"({"serverURL":"https://music.example.org","username":"alice","token":"t","salt":"s"})");
    // QCoro tasks start running when they are called, so both restores have begun before either is
    // waited for. The second must make do with the first one's read, which the single log entry
    // confirms.
    QCoro::Task<Result<void>> first = store->restore();
    QCoro::Task<Result<void>> second = store->restore();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(fake->calls(), QStringList{"read:subsonic_credentials_v2"});
    EXPECT_EQ(store->presence(), SubsonicCredentialsStore::Presence::stored);
}

} // namespace
} // namespace larkspin

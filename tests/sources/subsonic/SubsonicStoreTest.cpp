/*
 * Drives SubsonicStore and its connection through sign-in, launch, health checks, custom headers
 * and disconnect, with a loopback HTTP server, a fake keychain and a manual clock around it. A
 * test first sets the server's answers and the keychain's behaviour, then calls makeStore(),
 * because a new store starts reading its stored sign-in at once. Results are read from three
 * sides: the connection's state and messages, the requests the server logged, and what the
 * credential store or keychain holds afterwards. Time limits and spacing follow the manual clock,
 * while network and keychain answers still need the real event loop.
 */
#include "sources/subsonic/SubsonicStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/async/ManualClock.h"
#include "platform/KeychainBackend.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicAuth.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;
using Mode = SubsonicConnection::SignInMode;
using State = SubsonicConnection::ConnectionState;

const QByteArray okBody = R"({"subsonic-response":{"status":"ok"}})";
// A refusal comes with HTTP status 200 in the tests below, so only the body tells it from a
// success.
const QByteArray wrongPassword =
    R"({"subsonic-response":{"status":"failed","error":{"code":40,"message":"Wrong username or password"}}})";

// The store is not made in SetUp, so that each test can prepare the keychain and the server before
// the launch read begins.
class SubsonicStoreTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // The backend has to be in place before a store exists, or the launch read would not go to
        // the fake.
        KeychainStore::setBackend(keychain);
        // A connected store loads the library at once: an empty one here.
        server.on("/rest/getPlaylists.view",
                  LoopbackHttpServer::Reply{200, "OK", {}, R"({"subsonic-response":{"status":"ok","playlists":{"playlist":[]}}})"});
        server.on("/rest/getStarred2.view",
                  LoopbackHttpServer::Reply{200, "OK", {}, R"({"subsonic-response":{"status":"ok","starred2":{}}})"});
        server.on("/rest/search3.view",
                  LoopbackHttpServer::Reply{200, "OK", {}, R"({"subsonic-response":{"status":"ok","searchResult3":{}}})"});
    }
    void TearDown() override
    {
        // The store goes first, while the fake backend and the temporary folders it may still use
        // are there.
        store.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    SubsonicStore& makeStore()
    {
        // A second call would destroy the earlier store, and references to it would dangle.
        store = std::make_unique<SubsonicStore>(clock, session);
        return *store;
    }

    // Runs a connection test to its end. The https form of a plain address
    // meets a plain server and waits for its deadline; the manual clock
    // passes it.
    bool finishTest(QCoro::Task<>& task)
    {
        // Each round first gives the network 100 ms of real time and only then moves the clock by
        // 61 s. The other order could pass the deadline before a real answer had a chance to
        // arrive. After 50 rounds, about 5 s of real time, the loop gives up and the result is
        // false.
        for (int i = 0; i < 50 && !task.isReady(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            clock.advance(std::chrono::seconds(61));
        }
        return task.isReady();
    }

    // The ping the server saw last, as its query.
    QUrlQuery lastPing() const { return QUrlQuery(server.requestsTo("/rest/ping.view").last().url); }

    // Held by the test and by KeychainStore together, so a test can hold reads, make them fail or
    // count calls while the store is using it.
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    std::unique_ptr<SubsonicStore> store;
};

TEST_F(SubsonicStoreTest, PasswordSignInStoresTokenOfTheUntrimmedPasswordAndTheAnsweringAddress)
{
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
    SubsonicStore& s = makeStore();
    s.connection().setServerURL(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    s.connection().setUsername("  alice ");
    // The password has spaces at both ends and in the middle, and an API key is passed as well
    // although the mode is password.
    QCoro::waitFor(s.connection().testConnection(Mode::password, QStringLiteral(" pass word "), {}, {}, QStringLiteral("hidden-key")));

    EXPECT_EQ(s.connection().connectionState(), State::connected());
    // The address was entered without a scheme. The field now shows the full form that answered.
    EXPECT_EQ(s.connection().serverURL(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    EXPECT_EQ(s.connection().username(), "alice");
    // `lastPing()` takes the last entry of the request log, so it needs at least one ping to have
    // arrived.
    const QUrlQuery ping = lastPing();
    EXPECT_FALSE(ping.hasQueryItem("apiKey")); // the chosen mode wins over a hidden key
    // The token is worked out again with the salt the ping carried. It matches only if the
    // password was hashed with its outer spaces, unlike the username, which is trimmed.
    EXPECT_EQ(ping.queryItemValue("t"), SubsonicAuth::token(" pass word ", ping.queryItemValue("s")));
    const auto stored = credentialStore.load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, "alice");
    // A token is valid only together with its salt, so the pair that was accepted must be the pair
    // that is stored.
    EXPECT_EQ(stored->salt, ping.queryItemValue("s"));
    EXPECT_FALSE(s.connection().isLoading());
}

TEST_F(SubsonicStoreTest, FailedTestNeverWritesCandidatesAndKeepsPreviousCredentials)
{
    const QUrl previous(QStringLiteral("https://old.example.org"));
    // Saved before the store is made, so this is the sign-in the store finds at launch.
    ASSERT_TRUE(QCoro::waitFor(credentialStore.save(previous, "bob", "oldtoken", "oldsalt", std::nullopt)));
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, wrongPassword});
    SubsonicStore& s = makeStore();
    s.connection().setServerURL(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    s.connection().setUsername("alice");
    // The save above wrote to the keychain too. Clearing the log makes the count of writes below
    // start at zero.
    keychain->forgetCalls();
    auto task = s.connection().testConnection(Mode::password, QStringLiteral("bad"), {}, {}, {});
    ASSERT_TRUE(finishTest(task));

    EXPECT_EQ(s.connection().connectionState().kind, State::Kind::error);
    // The https form was tried as well, but it does not reach the plain server as a ping.
    EXPECT_EQ(server.requestsTo("/rest/ping.view").size(), 1);
    EXPECT_EQ(keychain->callCount("write:"), 0);
    EXPECT_EQ(credentialStore.load()->serverURL, previous);
    EXPECT_EQ(credentialStore.load()->token, "oldtoken");
    // The stored token was made for another host: it is never sent here.
    QCoro::waitFor(s.connection().testConnection(Mode::password, {}, {}, {}, {}));
    // No password was typed and the stored token belongs to another host, so there is nothing to
    // sign in with and the test ends without a request.
    EXPECT_EQ(s.connection().connectionState(), State::error("Subsonic is not configured."));
    // The whole log is searched, not just the last request, so a token sent at any point in this
    // test would be found.
    for (const auto& request : server.requests()) {
        EXPECT_FALSE(request.target.contains("oldtoken"));
    }
}

// The launch reads the stored connection from the Keychain; a test the user
// ran meanwhile has the last word, even when it answered before the read.
TEST_F(SubsonicStoreTest, ALateKeychainReadAtLaunchLeavesTheUsersTestAnswer)
{
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, wrongPassword});
    // Reads are held before the store is made, so that the launch read is still open when the
    // user's test gets its answer.
    keychain->holdReads(true);
    SubsonicStore& s = makeStore();
    s.connection().setServerURL(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    s.connection().setUsername("alice");
    auto task = s.connection().testConnection(Mode::password, QStringLiteral("bad"), {}, {}, {});
    ASSERT_TRUE(finishTest(task));
    ASSERT_EQ(s.connection().connectionState().kind, State::Kind::error);

    keychain->holdReads(false);
    ASSERT_TRUE(test::waitUntil([&] { return keychain->callCount("read:") > 0; }));
    // This wait is expected to run out: for a full second of real time the state must stay on the
    // error from the user's test. If the late read started a sign-in or cleared the message, the
    // wait would end early and fail the test.
    EXPECT_FALSE(test::waitUntil([&] { return s.connection().connectionState().kind != State::Kind::error; }, 1000))
        << s.connection().connectionState().message.toStdString();
}

// A keyring that is locked at launch is not a signed-out server: the store
// says so, sends nothing, and signs in with the stored sign-in once the
// keyring unlocks.
TEST_F(SubsonicStoreTest, ALockedKeyringAtLaunchSignsInOnceItUnlocks)
{
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // The item is put into the keychain directly, in the stored JSON shape, so no sign-in has to
    // run first.
    keychain->put(AppConfig::keychainService(), QString::fromLatin1(SubsonicCredentialsStore::account),
                  QStringLiteral(R"({"serverURL":"%1","username":"alice","token":"t0k","salt":"s4lt"})")
                      .arg(address)
                      .toUtf8());
    // Set before the store is made, so the launch read is the one that fails.
    keychain->failReads(Error{QString(KeychainBackend::kLocked), QStringLiteral("The keyring is locked.")});
    SubsonicStore& s = makeStore();
    int lockedHeard = 0;
    // Connected only after the store is built, so the signal must come later from the event loop
    // and not from within the constructor.
    QObject::connect(&s.connection(), &SubsonicConnection::secretStoreLocked, [&] { ++lockedHeard; });
    ASSERT_TRUE(test::waitUntil([&] { return lockedHeard > 0; }));
    EXPECT_EQ(s.connection().connectionState(),
              State::error("The keyring is locked. Larkspin signs in to the server as soon as the keyring is unlocked."));
    // A locked keyring does not tell whether a sign-in is stored, so the answer is "unknown" and
    // not "none".
    EXPECT_EQ(credentialStore.presence(), SubsonicCredentialsStore::Presence::unknown);

    // A read that fails another way says so in its own words.
    keychain->failReads(Error{QString(KeychainBackend::kFailed), QStringLiteral("no")});
    // The unlock notice makes the store read again. This time the read fails for a different
    // reason, and the message has to change with it.
    s.connection().secretStoreUnlocked();
    ASSERT_TRUE(test::waitUntil([&] { return s.connection().connectionState().message.contains(u"could not be read"); }));
    // Still one: a read that fails for another reason is not announced as a locked keyring.
    EXPECT_EQ(lockedHeard, 1);

    keychain->failReads(std::nullopt);
    s.connection().secretStoreUnlocked();
    ASSERT_TRUE(test::waitUntil([&] { return s.connection().connectionState() == State::connected(); }))
        << s.connection().connectionState().message.toStdString();
    // One ping over the whole test: neither of the two failed reads led to a request.
    ASSERT_EQ(server.requestsTo("/rest/ping.view").size(), 1);
    EXPECT_EQ(lastPing().queryItemValue("u"), "alice");
    EXPECT_EQ(s.connection().serverURL(), address);
}

TEST_F(SubsonicStoreTest, EmptyAddressAndPublicPlainHttp)
{
    SubsonicStore& s = makeStore();
    // The address is still empty here, so the test ends with an error before anything is sent.
    QCoro::waitFor(s.connection().testConnection(Mode::password, QStringLiteral("pw"), {}, {}, {}));
    EXPECT_EQ(s.connection().connectionState(), State::error("Invalid server URL."));

    // The message follows from the address alone; no connection test is run for these three. A
    // public host is blocked, a private one gets a warning, and an address without a scheme gets
    // no message.
    s.connection().setServerURL("http://music.example.org");
    EXPECT_EQ(s.connection().serverURLSecurityMessage(), "Public HTTP servers are blocked. Use HTTPS for this host.");
    s.connection().setServerURL("http://192.168.1.20");
    EXPECT_EQ(s.connection().serverURLSecurityMessage(),
              "Warning: HTTP is allowed only for local-network Subsonic servers. Prefer HTTPS.");
    s.connection().setServerURL("192.168.1.20");
    EXPECT_EQ(s.connection().serverURLSecurityMessage(), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SubsonicStoreTest, ApiKeyModeAndHealthCheckSpacing)
{
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
    SubsonicStore& s = makeStore();
    s.connection().setServerURL(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    s.connection().setUsername("alice");
    // The key loses its outer spaces, unlike a password, and the password passed along with it
    // plays no part.
    QCoro::waitFor(s.connection().testConnection(Mode::apiKey, QStringLiteral("pw"), {}, {}, QStringLiteral(" key ")));
    ASSERT_EQ(s.connection().connectionState(), State::connected());
    EXPECT_EQ(lastPing().queryItemValue("apiKey"), "key");
    // The username was set to "alice", yet a sign-in by key stores none.
    EXPECT_EQ(credentialStore.load()->username, "");

    const auto pings = [&] { return server.requestsTo("/rest/ping.view").size(); };
    // Each check runs to its end; a check the spacing refuses ends at once.
    const auto check = [&](const char* reason, bool force) {
        QCoro::waitFor(s.connection().performHealthCheck(QString::fromLatin1(reason), force));
    };
    // Taken after the sign-in, whose ping is in the log already, so the numbers below count health
    // checks only.
    const qsizetype before = pings();
    check("app-active", false);
    check("toggle", false);
    EXPECT_EQ(pings(), before + 1) << "a second check within 6 s is refused";
    // Stops one millisecond short of the interval, where a check is still refused. The next step
    // of 1 ms reaches the interval exactly and the check goes out, so the limit itself counts as
    // passed. It also shows that a refused check does not start the interval again: otherwise the
    // one at the limit would be refused too.
    clock.advance(std::chrono::milliseconds(SubsonicConnection::healthCheckMinIntervalMs - 1));
    check("toggle", false);
    EXPECT_EQ(pings(), before + 1);
    clock.advance(std::chrono::milliseconds(1));
    check("toggle", false);
    check("system-wake", true);
    // Three in all: the first check, the one at the exact interval, and the forced one right after
    // it with no time in between.
    EXPECT_EQ(pings(), before + 3) << "the interval passed, and a forced check ignores it";

    // Setting the same path again replaces its answer, so the next ping meets a failing server.
    server.on("/rest/ping.view", LoopbackHttpServer::Reply{503, "Down", {}, {}});
    check("system-wake", true);
    EXPECT_EQ(s.connection().connectionState(), State::error("Server returned HTTP 503."));
}

TEST_F(SubsonicStoreTest, CustomHeaderMessagesAndDisconnect)
{
    SubsonicStore& s = makeStore();
    EXPECT_EQ(s.connection().addCustomHeader(" ", "v"), "Enter a header name.");
    // Reserved names are matched without regard to case, and the message repeats the name as the
    // user wrote it.
    EXPECT_EQ(s.connection().addCustomHeader("Content-LENGTH", "1"), "Content-LENGTH is set by Larkspin and cannot be overridden.");
    EXPECT_EQ(s.connection().addCustomHeader("X Bad", "v"), "That header name or value is not valid.");
    // A line break inside a value would end the header line early, so the value is turned down.
    EXPECT_EQ(s.connection().addCustomHeader("X-Ok", "a\nb"), "That header name or value is not valid.");
    // Sixteen names still fit, which shows that the four refused ones above took no place.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.connection().addCustomHeader(QStringLiteral("X-H%1").arg(i), "v"), std::nullopt);
    }
    EXPECT_EQ(s.connection().addCustomHeader("X-Seventeen", "v"), "You can add up to 16 headers.");
    // The list is full, but this name differs from "X-H0" only in case. It takes that header's
    // place and the count stays at 16.
    EXPECT_EQ(s.connection().addCustomHeader("x-h0", "new"), std::nullopt); // replaces, moves last
    EXPECT_EQ(s.connection().customHeaderNames().last(), "x-h0");
    EXPECT_EQ(s.connection().customHeaderNames().size(), 16);

    keychain->failWrites(Error{"keychain_failed", "denied"});
    EXPECT_EQ(s.connection().addCustomHeader("x-h1", "w"), std::nullopt) << "the header is taken for this session";
    // The write ends on the Keychain's own thread.
    EXPECT_TRUE(test::waitUntil([&] {
        return s.connection().storageWarning() == "The header is used for this session, but the keyring could not save it.";
    })) << s.connection().storageWarning().toStdString();
    // Writes work again from here on, because saving the pin and disconnecting both need the
    // keychain.
    keychain->failWrites(std::nullopt);

    ASSERT_TRUE(QCoro::waitFor(pinStore.pin("nas.local", "AB")));
    // The pin was saved under the bare host name and is found although the address has a port.
    s.connection().setServerURL("https://nas.local:4533");
    EXPECT_EQ(s.connection().pinnedCertificateHost(), "nas.local");
    // Disconnecting clears the custom headers and the stored credentials, but not the certificate
    // pins.
    s.disconnect();
    EXPECT_TRUE(s.connection().customHeaderNames().isEmpty());
    EXPECT_FALSE(credentialStore.isConfigured());
    s.connection().setServerURL("https://NAS.local");
    EXPECT_EQ(s.connection().pinnedCertificateHost(), "nas.local"); // pins survive a disconnect
    s.connection().forgetPinnedCertificate();
    EXPECT_EQ(s.connection().pinnedCertificateHost(), std::nullopt);
}

} // namespace
} // namespace larkspin

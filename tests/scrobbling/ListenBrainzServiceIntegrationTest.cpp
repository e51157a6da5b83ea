/*
 * Drives ListenBrainzService over real HTTP against a loopback server, with a fake keychain and a
 * clock that moves only when told to. The fixture installs the keychain and the submit route
 * before a test launches the service, since the service looks for a saved token as it starts.
 * Tests then queue plays, advance the clock to make timed sends due, and poll until the server's
 * reply has taken effect. They judge the outcome by the requests the server recorded, the
 * service's state and the queue file.
 */
#include "signin/KeychainStore.h"
#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "scrobbling/ListenBrainzPolicy.h"
#include "scrobbling/ListenBrainzService.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

class ListenBrainzServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // Shared with KeychainStore, so a test can plant items before launch and read back what the
    // service saved.
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ListenBrainzService> service;
    // Filled by the log callback given to the service, which keeps only the first of its two
    // arguments.
    QStringList lines;
    QList<int> submitStatuses; // answered in turn; the last one stays

    void SetUp() override
    {
        KeychainStore::setBackend(keychain);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        server.on(QStringLiteral("/1/submit-listens"), [this](const LoopbackHttpServer::Request&) {
            // An empty list means 200. With {429, 401} the first request takes 429 and removes it;
            // the second gets 401, which then stays as the answer to later requests.
            const int status = submitStatuses.isEmpty() ? 200 : submitStatuses.first();
            if (submitStatuses.size() > 1) {
                submitStatuses.removeFirst();
            }
            return LoopbackHttpServer::Reply{status, "X", {}, "{}"};
        });
    }
    void TearDown() override
    {
        // The service goes first: it must not outlive the keychain backend, and its log callback
        // writes to lines, a member declared after it and so destroyed before it would be.
        service.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Built afresh with the same values on each call, so a test can work out the keychain service
    // name and the queue path before or after launch. The settings page and version reappear in
    // the expected messages and bodies.
    ListenBrainzService::Config config() const
    {
        ListenBrainzService::Config c;
        c.base = server.url(QStringLiteral("/1/"));
        c.settingsPage = QStringLiteral("listenbrainz.example/settings");
        c.keychainService = QStringLiteral("com.larkspin.listenbrainz.test");
        c.supportDir = dir.filePath(QStringLiteral("support"));
        c.version = QStringLiteral("9.9");
        return c;
    }
    QString queuePath() const
    {
        return QDir(config().supportDir).filePath(QLatin1String(ListenBrainzService::queueFileName));
    }
    // SetUp must have run, and keychain items the service should find must already be in place.
    // The single processEvents() gives work posted by start() a first turn.
    void launch()
    {
        service = std::make_unique<ListenBrainzService>(config(), network, clock, *defaults,
                                                        [this](const QString& m, const QString&) { lines << m; });
        service->start();
        QCoreApplication::processEvents();
    }
    // Signs in from saved items alone: both the token and the user name are planted before launch,
    // so no validate-token route is needed.
    void connected()
    {
        keychain->put(config().keychainService, QStringLiteral("user-token"), "TOKEN");
        keychain->put(config().keychainService, QStringLiteral("username"), "ann");
        launch();
        ASSERT_TRUE(test::waitUntil([this] { return service->isConnected(); }));
    }
    // Advancing by 0 ms runs what is already due without moving the time, so waiting for a reply
    // can't use up a delay or a rate-limit pause that the test means to measure.
    bool settle(const std::function<bool()>& ready)
    {
        // The loopback peer answers in real time: the peers' budget.
        return test::waitUntil(
            [&] {
                clock.advance(0ms);
                return ready();
            },
            test::kPeerBudgetMs);
    }
    QList<LoopbackHttpServer::Request> submissions() const { return server.requestsTo(QStringLiteral("/1/submit-listens")); }
    // The index sets both title and time, which keeps plays distinct: play(1) is "Track 1" at
    // 1700000001.
    static ScrobblePlay play(int i, std::optional<qint64> duration = 216, const QString& album = QStringLiteral("Al"))
    {
        return ScrobblePlay{QStringLiteral("Artist"), QStringLiteral("Track %1").arg(i), album, 1'700'000'000 + i,
                            duration};
    }
};

TEST_F(ListenBrainzServiceTest, ATokenIsCheckedTrimmedAndKept)
{
    server.on(QStringLiteral("/1/validate-token"), LoopbackHttpServer::Reply{200, "OK", {}, R"({"valid":true,"user_name":"ann"})"});
    launch();
    service->connectToken(QStringLiteral("   \n"));
    // Read with no wait in between, so a token that trims to nothing has to be answered before
    // connectToken returns.
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Paste the user token from your ListenBrainz settings."));
    service->connectToken(QStringLiteral("  TOKEN\n"));
    ASSERT_TRUE(settle([&] { return service->isConnected(); }));
    const auto checks = server.requestsTo(QStringLiteral("/1/validate-token"));
    // Two calls but one request: the blank token never reached the server.
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].headers.value("authorization"), QByteArray("Token TOKEN"));
    // Being connected doesn't show that both items are stored, so the keychain is waited for
    // separately.
    ASSERT_TRUE(settle([&] { return keychain->itemCount() == 2; }));
    EXPECT_EQ(keychain->item(config().keychainService, QStringLiteral("user-token")), QByteArray("TOKEN"));
}

TEST_F(ListenBrainzServiceTest, RefusedTokensShowWhy)
{
    struct Case {
        int status;
        QByteArray body;
        QString text;
    };
    const QString refused = QStringLiteral("That token was not accepted. Copy it from listenbrainz.example/settings.");
    // A valid token with an empty user name is refused like an invalid one, while a 200 whose body
    // isn't JSON gets its own message.
    const std::vector<Case> cases{
        {200, R"({"valid":false,"user_name":"ann"})", refused},
        {200, R"({"valid":true,"user_name":""})", refused},
        {401, R"({"code":401})", refused},
        {200, "<html>", QStringLiteral("ListenBrainz replied in a way Larkspin did not understand.")},
    };
    launch();
    for (const Case& c : cases) {
        server.on(QStringLiteral("/1/validate-token"), LoopbackHttpServer::Reply{c.status, "X", {}, c.body});
        service->connectToken(QStringLiteral("TOKEN"));
        // This relies on connectToken raising isConnecting() before it returns; otherwise the wait
        // would end at once and the previous case's message would be read.
        ASSERT_TRUE(settle([&] { return !service->isConnecting(); }));
        EXPECT_EQ(service->statusMessage(), c.text) << c.body.constData();
        EXPECT_FALSE(service->isConnected());
    }
}

TEST_F(ListenBrainzServiceTest, SubmissionsCarryTheTokenAndTheExactBody)
{
    connected();
    service->announceNowPlaying(QStringLiteral("Artist"), QStringLiteral("Track"), QString());
    // Waiting here fixes the order, so sent[0] is the announcement and sent[1] the queued play.
    ASSERT_TRUE(settle([&] { return submissions().size() == 1; }));
    service->enqueue(play(1, 216, QString()));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 0; }));
    const auto sent = submissions();
    ASSERT_EQ(sent.size(), 2);
    for (const auto& request : sent) {
        EXPECT_EQ(request.headers.value("authorization"), QByteArray("Token TOKEN"));
        EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
    }
    const auto golden = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    // Whole objects are compared, so key order doesn't matter but an extra key fails. The empty
    // album must leave no key behind, and an announcement carries no listened_at.
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object(),
              golden(R"({"listen_type":"playing_now","payload":[{"track_metadata":{"artist_name":"Artist",
                 "track_name":"Track","additional_info":{"media_player":"Larkspin","submission_client":"Larkspin",
                 "submission_client_version":"9.9"}}}]})"));
    // The length goes out in milliseconds: 216 s becomes 216000.
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object(),
              golden(R"({"listen_type":"single","payload":[{"listened_at":1700000001,"track_metadata":{
                 "artist_name":"Artist","track_name":"Track 1","additional_info":{"media_player":"Larkspin",
                 "submission_client":"Larkspin","submission_client_version":"9.9","duration_ms":216000}}}]})"));
}

TEST_F(ListenBrainzServiceTest, FiftyOneListensGoAsAnImportAndThenASingle)
{
    connected();
    for (int i = 0; i < 51; ++i) {
        service->enqueue(play(i));
    }
    clock.advance(500ms);
    // The first batch takes 50 of the 51 plays, leaving 1. That one waits for the clock to move
    // again, which is why this count can be observed.
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 1; }));
    clock.advance(2s);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 0; }));
    const auto sent = submissions();
    ASSERT_EQ(sent.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(sent[0].body).object();
    EXPECT_EQ(first.value(QStringLiteral("listen_type")).toString(), QStringLiteral("import"));
    EXPECT_EQ(first.value(QStringLiteral("payload")).toArray().size(), 50);
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object().value(QStringLiteral("listen_type")).toString(),
              QStringLiteral("single"));
}

TEST_F(ListenBrainzServiceTest, ARejectedTokenSignsOutKeepingTheQueueAndARateLimitPauses)
{
    connected();
    // The first send meets the rate limit and its retry meets the refused token.
    submitStatuses = {429, 401};
    service->enqueue(play(1));
    service->enqueue(play(2));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return lines.filter(QStringLiteral("flush failed")).size() == 1; }));
    EXPECT_TRUE(service->isConnected());
    // The pause lasts 60 s: at 59 s there is still one submission, and one more second brings the
    // retry.
    clock.advance(59s);
    QCoreApplication::processEvents();
    EXPECT_EQ(submissions().size(), 1);
    clock.advance(1s);
    ASSERT_TRUE(settle([&] { return !service->isConnected(); }));
    EXPECT_EQ(service->statusMessage(), QStringLiteral("ListenBrainz rejected the token. Paste a fresh one to keep scrobbling."));
    // Neither failure drops a play, so both are still there for a fresh token.
    EXPECT_EQ(service->queuedCount(), 2);
    // Pending writes must finish before the file is read, or it could hold an older queue.
    ASSERT_TRUE(service->waitForQueueWrites(test::kPeerBudgetMs));
    QFile file(queuePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 2);
}

} // namespace
} // namespace larkspin

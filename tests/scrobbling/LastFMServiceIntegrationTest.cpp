/*
 * Runs the whole scrobbling service against a loopback Last.fm, a fake keychain and a clock moved
 * by hand. Delays pass when a test advances the clock, while network replies arrive in real time,
 * so tests alternate between advancing the clock and waiting for an effect. Within a test the
 * keychain, settings and support folder outlive the service, so destroying it and launching again
 * acts as a restart of the app. The tests follow the sign-in, the batches and pauses of the queue,
 * and what is kept when something fails.
 */
#include "signin/KeychainStore.h"
#include "core/StoredDocument.h"
#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "scrobbling/LastFMPolicy.h"
#include "scrobbling/LastFMService.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/scrobbling/FakeLastFM.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

using test::FakeLastFM;
using test::RecordingOpener;
const QString kKey = FakeLastFM::key;
const QString kSecret = FakeLastFM::secret;

// Order matters in this fixture: store the session with signIn() and write any queue file before
// launch(). Scripts for Last.fm must be in place before the step that triggers the call.
class LastFMServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // Registers its handler on the server, so it has to be declared after it.
    FakeLastFM lastfm{server};
    RecordingOpener opener;
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LastFMService> service;
    QStringList lines;

    void SetUp() override
    {
        // The backend is set for the whole process, so it must be replaced before a service
        // exists, or a test could reach the real keychain.
        KeychainStore::setBackend(keychain);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    }
    void TearDown() override
    {
        // The service goes first, while the backend is still set and `lines` still exists. `lines`
        // is declared after the service and would otherwise be destroyed before it, leaving the
        // log callback with a dead list.
        service.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Both the API and the browser page point at the loopback server. The keychain service name
    // must match the one in signIn(), or the stored session is not found.
    LastFMService::Config config() const
    {
        LastFMService::Config c;
        c.apiKey = kKey;
        c.sharedSecret = kSecret;
        c.endpoint = server.url(QStringLiteral("/2.0/"));
        c.authPage = server.url(QStringLiteral("/api/auth/"));
        c.keychainService = QStringLiteral("com.larkspin.lastfm.test");
        c.supportDir = dir.filePath(QStringLiteral("support"));
        c.version = QStringLiteral("9.9");
        return c;
    }
    QString queuePath() const { return QDir(config().supportDir).filePath(QLatin1String(LastFMService::queueFileName)); }

    // Waits for the log line that reports the configuration, the connection and the queue length,
    // so the tests start from a service that has read its saved state.
    void launch(LastFMService::Config c)
    {
        service = std::make_unique<LastFMService>(std::move(c), network, clock, *defaults, opener,
                                                  [this](const QString& m, const QString&) { lines << m; });
        service->start();
        ASSERT_TRUE(test::waitUntil([this] { return lines.filter(QStringLiteral("lastfm: configured=")).size() > 0; }));
    }
    void launch() { launch(config()); }

    // Puts a finished sign-in straight into the keychain, so tests about the queue can skip the
    // browser steps.
    void signIn()
    {
        keychain->put(QStringLiteral("com.larkspin.lastfm.test"), QStringLiteral("session-key"), "SK");
        keychain->put(QStringLiteral("com.larkspin.lastfm.test"), QStringLiteral("username"), "ann");
    }

    // Lets the clock and the loopback peer run until `ready`.
    bool settle(const std::function<bool()>& ready)
    {
        // The loopback peer answers in real time: on a loaded machine its
        // replies (a 2 MB answer among them) take the peers' budget.
        return test::waitUntil(
            [&] {
                // Advancing by zero moves no time, so waiting for a reply cannot use up a delay
                // that the test is measuring.
                clock.advance(0ms);
                return ready();
            },
            test::kPeerBudgetMs);
    }

    // A file that cannot be opened reads as an empty array, so a test for an emptied queue must
    // also check that the file exists.
    QJsonArray queueFile() const
    {
        QFile file(queuePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    // Title and start time depend on i, so different numbers give different plays and the same
    // number with the same arguments gives an equal one. The &, = and + in the texts would break a
    // form that is not fully encoded.
    static ScrobblePlay play(int i, std::optional<qint64> duration = 200, const QString& album = QStringLiteral("Al"))
    {
        return ScrobblePlay{QStringLiteral("Artist & Co"), QStringLiteral("Track %1 = +").arg(i), album,
                            1'700'000'000 + i, duration};
    }
};

TEST_F(LastFMServiceTest, SignsInThroughTheBrowserAndStaysSignedInAfterARestart)
{
    launch();
    EXPECT_FALSE(service->isConnected());
    // No token has been requested yet, so this must end in a message without a call to Last.fm.
    service->completeAuthorisation();
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Click Connect first."));
    EXPECT_TRUE(lastfm.calls.isEmpty());

    lastfm.script[QStringLiteral("auth.getToken")] = {FakeLastFM::json(R"({"token":"T1"})")};
    // Two answers for two clicks on Done: the first comes before the user has allowed access, the
    // second after.
    lastfm.script[QStringLiteral("auth.getSession")] = {
        FakeLastFM::json(R"({"error":14,"message":"Unauthorized Token"})"),
        FakeLastFM::json(R"({"session":{"name":"ann","key":"SK1"}})"),
    };
    service->beginAuthorisation();
    // The token arrives over the network, and the browser opens after that. opened[0] may be read
    // once this wait has succeeded.
    ASSERT_TRUE(settle([&] { return !opener.opened.isEmpty(); }));
    const QUrlQuery page(opener.opened[0]);
    EXPECT_EQ(opener.opened[0].path(), QStringLiteral("/api/auth/"));
    EXPECT_EQ(page.queryItemValue(QStringLiteral("api_key")), kKey);
    EXPECT_EQ(page.queryItemValue(QStringLiteral("token")), QStringLiteral("T1"));
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Allow access in your browser, then click Done here."));

    service->completeAuthorisation();
    ASSERT_TRUE(settle([&] { return service->statusMessage().startsWith(QStringLiteral("Not allowed yet")); }));
    // Error 14 leaves the sign-in pending, so the next click can ask again with the same token and
    // needs no new browser page.
    EXPECT_TRUE(service->isAuthorising());
    service->completeAuthorisation();
    ASSERT_TRUE(settle([&] { return service->isConnected(); }));
    EXPECT_EQ(service->username(), QStringLiteral("ann"));
    // The service reports itself connected before the writes are certain to be done. The restart
    // below needs both items, the session key and the name.
    ASSERT_TRUE(settle([&] { return keychain->itemCount() == 2; }));

    // Every call was signed over exactly its own parameters, never "sk" for
    // the sign-in calls, and named the client.
    ASSERT_EQ(lastfm.calls.size(), 3);
    for (const FakeLastFM::Call& call : lastfm.calls) {
        EXPECT_TRUE(call.signatureValid);
        EXPECT_FALSE(call.params.contains(QStringLiteral("sk")));
        EXPECT_EQ(call.method, QByteArray("GET"));
        EXPECT_EQ(call.userAgent, QByteArray("Larkspin/9.9 (Linux)"));
    }
    // QMap returns its keys sorted, which makes this an exact check that the first call carries
    // nothing beyond these four.
    EXPECT_EQ(lastfm.calls[0].params.keys(), (QStringList{"api_key", "api_sig", "format", "method"}));

    service.reset();
    // Without this, the line from the first launch would satisfy the wait inside launch() at once.
    lines.clear();
    launch();
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(lines.contains(QStringLiteral("lastfm: configured=true connected=true queued=0")));
}

TEST_F(LastFMServiceTest, AnExpiredLinkEndsTheSignInAndAMissingNameSignsNobodyIn)
{
    launch();
    lastfm.script[QStringLiteral("auth.getToken")] = {FakeLastFM::json(R"({"token":"T1"})")};
    // A session with an empty name is treated as a malformed reply: nobody is signed in, yet the
    // link stays usable for another try. Error 15 then ends the sign-in, and a new Connect is
    // needed.
    lastfm.script[QStringLiteral("auth.getSession")] = {
        FakeLastFM::json(R"({"session":{"name":"","key":"SK1"}})"),
        FakeLastFM::json(R"({"error":15,"message":"Token expired"})"),
    };
    service->beginAuthorisation();
    ASSERT_TRUE(settle([&] { return !opener.opened.isEmpty(); }));
    service->completeAuthorisation();
    ASSERT_TRUE(settle([&] { return service->statusMessage() == LastFMPolicy::describe(LastFMPolicy::Failure::malformed()); }));
    EXPECT_TRUE(service->isAuthorising());
    service->completeAuthorisation();
    ASSERT_TRUE(settle([&] { return service->statusMessage() == QStringLiteral("That link expired. Click Connect again."); }));
    EXPECT_FALSE(service->isAuthorising());
    EXPECT_FALSE(service->isConnected());
}

TEST_F(LastFMServiceTest, NotConfiguredRefusesEverythingAndSendsNothing)
{
    // A session is stored on purpose, so the log shows connected=true beside configured=false:
    // being signed in does not make up for the missing secret.
    signIn();
    LastFMService::Config c = config();
    c.sharedSecret.clear();
    launch(c);
    EXPECT_TRUE(lines.contains(QStringLiteral("lastfm: configured=false connected=true queued=0")));
    service->beginAuthorisation();
    EXPECT_EQ(service->statusMessage(), QStringLiteral("This build has no Last.fm API key."));
    service->enqueue(play(1));
    service->announceNowPlaying(QStringLiteral("A"), QStringLiteral("T"), {});
    // Far longer than the 500 ms after which a configured service sends its queue, so a send
    // scheduled by mistake would show up here.
    clock.advance(5s);
    QCoreApplication::processEvents();
    EXPECT_EQ(service->queuedCount(), 0);
    EXPECT_TRUE(lastfm.calls.isEmpty());
}

TEST_F(LastFMServiceTest, AQueueDrainsInSignedBatchesOfFiftyTwoSecondsApart)
{
    signIn();
    launch();
    // The second reply repeats for the third batch. Its "50" is text and is ignored, so that batch
    // counts its own 20 plays rather than 50.
    lastfm.script[QStringLiteral("track.scrobble")] = {FakeLastFM::json(R"({"scrobbles":{"@attr":{"accepted":3}}})"),
                                                       FakeLastFM::json(R"({"scrobbles":{"@attr":{"accepted":"50"}}})")};
    for (int i = 0; i < 120; ++i) {
        // Play 0 has a duration of 0 and play 1 has no album. Both are sent without the field, as
        // the checks on the first batch show.
        service->enqueue(play(i, i == 0 ? std::optional<qint64>(0) : std::optional<qint64>(200),
                              i == 1 ? QString() : QStringLiteral("Al")));
    }
    // Same title, start time, album and duration as the play queued in the loop, so the count must
    // stay at 120.
    service->enqueue(play(5)); // the same play again
    EXPECT_EQ(service->queuedCount(), 120);
    // The first batch leaves half a second after the queue changed and takes 50 of the 120 plays,
    // which leaves 70.
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 70; }));
    EXPECT_EQ(lastfm.callsOf(QStringLiteral("track.scrobble")).size(), 1);
    // One millisecond short of the two-second gap nothing may go out. The step after it completes
    // the gap and brings the count from 70 to 20.
    clock.advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastfm.callsOf(QStringLiteral("track.scrobble")).size(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 20; }));
    clock.advance(2s);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 0; }));
    // The queue shrinks in memory before the file is certain to be written, so the file may be
    // read only after this wait.
    ASSERT_TRUE(service->waitForQueueWrites(test::kPeerBudgetMs));
    EXPECT_TRUE(queueFile().isEmpty());
    EXPECT_TRUE(QFile::exists(queuePath()));

    const QList<FakeLastFM::Call> batches = lastfm.callsOf(QStringLiteral("track.scrobble"));
    ASSERT_EQ(batches.size(), 3);
    const QMap<QString, QString>& first = batches[0].params;
    EXPECT_TRUE(batches[0].signatureValid);
    EXPECT_EQ(batches[0].method, QByteArray("POST"));
    EXPECT_EQ(first.value(QStringLiteral("sk")), QStringLiteral("SK"));
    EXPECT_EQ(first.value(QStringLiteral("track[0]")), QStringLiteral("Track 0 = +"));
    EXPECT_EQ(first.value(QStringLiteral("artist[0]")), QStringLiteral("Artist & Co"));
    // Index 49 is the last in a batch of 50, and its time is 1700000000 + 49. The missing
    // track[50] below confirms the limit.
    EXPECT_EQ(first.value(QStringLiteral("timestamp[49]")), QStringLiteral("1700000049"));
    EXPECT_FALSE(first.contains(QStringLiteral("duration[0]")));
    EXPECT_FALSE(first.contains(QStringLiteral("album[1]")));
    EXPECT_FALSE(first.contains(QStringLiteral("track[50]")));
    EXPECT_TRUE(batches[2].signatureValid);
    // The third batch holds plays 100 to 119 and numbers them from 0 again, so play 119 sits at
    // index 19.
    EXPECT_EQ(batches[2].params.value(QStringLiteral("track[19]")), QStringLiteral("Track 119 = +"));
    // "accepted" 3 of 50, then a text where a number belongs: the batch's size.
    EXPECT_EQ(service->sessionScrobbleCount(), 3 + 50 + 20);
    EXPECT_EQ(service->lastScrobbledDescription(), QStringLiteral("Track 119 = + by Artist & Co"));
}

TEST_F(LastFMServiceTest, ARejectedSessionSignsOutButKeepsEveryQueuedPlay)
{
    signIn();
    launch();
    // Error 9 means that the session key is no longer valid. Sending again would not help, so the
    // service signs out and leaves the plays for the next sign-in.
    lastfm.script[QStringLiteral("track.scrobble")] = {FakeLastFM::json(R"({"error":9,"message":"Invalid session key"})")};
    service->enqueue(play(1));
    service->enqueue(play(2));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return !service->isConnected(); }));
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Last.fm signed Larkspin out. Connect again to keep scrobbling."));
    EXPECT_EQ(service->queuedCount(), 2);
    // The plays must also be on disk, since the restart below can get them from nowhere else.
    ASSERT_TRUE(service->waitForQueueWrites(test::kPeerBudgetMs));
    EXPECT_EQ(queueFile().size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("lastfm: session rejected (9); disconnecting")));

    // The kept plays survive a restart.
    service.reset();
    launch();
    EXPECT_EQ(service->queuedCount(), 2);
}

TEST_F(LastFMServiceTest, FailedSendsPauseSixtySecondsAndSendNowOnlyMovesThePause)
{
    signIn();
    launch();
    // Two kinds of failure, an HTTP status and an error from Last.fm itself, must lead to the same
    // pause. The third answer then accepts the play.
    lastfm.script[QStringLiteral("track.scrobble")] = {
        LoopbackHttpServer::Reply{503, "Service Unavailable", {}, "<html><body>down</body></html>"},
        FakeLastFM::json(R"({"error":11,"message":"Service Offline"})"),
        FakeLastFM::json("{}"),
    };
    service->enqueue(play(1));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return lines.filter(QStringLiteral("flush failed")).size() == 1; }));
    EXPECT_TRUE(lines.contains(QStringLiteral("lastfm: flush failed, 1 queued: Last.fm answered HTTP 503.")));
    // Ten seconds into the pause a request to send at once must not reach Last.fm, so the number
    // of calls stays at one.
    clock.advance(10s);
    service->scheduleFlush(0ms);
    clock.advance(0ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastfm.callsOf(QStringLiteral("track.scrobble")).size(), 1);
    // Now 70 seconds after the first failure. This covers the pause whether it ends at 60 seconds
    // or was moved by the request made at 10 seconds.
    clock.advance(60s);
    ASSERT_TRUE(settle([&] { return lines.filter(QStringLiteral("flush failed")).size() == 2; }));
    // Unlike error 9, error 11 says nothing against the session, so the service stays signed in
    // and tries again.
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(service->queuedCount(), 1);
    clock.advance(60s);
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 0; }));
}

TEST_F(LastFMServiceTest, ABatchInFlightIsNeverAbortedAndIsFollowedByOneMoreSend)
{
    signIn();
    launch();
    // The first answer is held back until releaseHeld(), which keeps that batch in flight while
    // the test goes on.
    lastfm.script[QStringLiteral("track.scrobble")] = {LoopbackHttpServer::Reply{200, "OK", {}, "{}", 0, false, true},
                                                       FakeLastFM::json("{}")};
    service->enqueue(play(1));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return lastfm.callsOf(QStringLiteral("track.scrobble")).size() == 1; }));
    // A new play and "Send Now" while Last.fm holds the answer.
    service->enqueue(play(2));
    service->scheduleFlush(0ms);
    // Long enough for a second send to start if one were allowed beside the batch in flight.
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastfm.callsOf(QStringLiteral("track.scrobble")).size(), 1);
    server.releaseHeld();
    ASSERT_TRUE(settle([&] { return service->queuedCount() == 0; }));
    const QList<FakeLastFM::Call> batches = lastfm.callsOf(QStringLiteral("track.scrobble"));
    ASSERT_EQ(batches.size(), 2);
    // Play 1 left the queue with the first answer, so the follow-up batch starts with play 2 and
    // nothing is sent twice.
    EXPECT_EQ(batches[1].params.value(QStringLiteral("track[0]")), QStringLiteral("Track 2 = +"));
    // "{}" names no accepted count, so each batch counts its own size: 1 + 1.
    EXPECT_EQ(service->sessionScrobbleCount(), 2);
}

TEST_F(LastFMServiceTest, AnOversizedOrStalledAnswerIsAFailedSendAndTheQueueStays)
{
    signIn();
    launch();
    LoopbackHttpServer::Reply huge{200, "OK", {}, {}};
    // 2 * 1024 * 1024 is 2'097'152 bytes, more than the service accepts as an answer, so the send
    // fails although the status is 200.
    huge.chunkedBytes = 2 * 1024 * 1024;
    LoopbackHttpServer::Reply stalled{200, "OK", {}, "{}"};
    stalled.hold = true;
    lastfm.script[QStringLiteral("track.scrobble")] = {huge, stalled};
    service->enqueue(play(1));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return lines.filter(QStringLiteral("flush failed")).size() == 1; }));
    // Passes the pause that follows a failed send, so that the second answer, the stalled one,
    // comes into play.
    clock.advance(60s);
    ASSERT_TRUE(settle([&] { return lastfm.callsOf(QStringLiteral("track.scrobble")).size() == 2; }));
    // No byte for the idle limit ends the wait; nothing hangs.
    clock.advance(61s);
    ASSERT_TRUE(settle([&] { return lines.filter(QStringLiteral("flush failed")).size() == 2; }));
    EXPECT_EQ(service->queuedCount(), 1);
    EXPECT_TRUE(service->isConnected());
    server.releaseHeld();
}

TEST_F(LastFMServiceTest, AnUnreadableQueueFileIsKeptAsideAndNotOverwritten)
{
    signIn();
    // The service has not run yet, so the folder must be made here or opening the file would fail.
    QDir().mkpath(config().supportDir);
    QFile file(queuePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"artist":"A","track":"T","album":""}])"); // no timestamp
    file.close();
    launch();
    EXPECT_EQ(service->queuedCount(), 0);
    // The file is valid JSON but its entry is no usable play. It is renamed rather than dropped,
    // so there is exactly one copy under the new name and none under the old, and the user's data
    // can still be looked at.
    const QStringList aside = QDir(config().supportDir).entryList({QStringLiteral("lastfm_queue.json.bad-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_FALSE(QFile::exists(queuePath()));
}

TEST_F(LastFMServiceTest, AKeychainThatRefusesTheSignInSaysSo)
{
    launch();
    // Set after the launch, so the keychain fails at the moment when the sign-in is saved.
    keychain->failWrites(Error{QStringLiteral("refused"), QStringLiteral("The keychain refused.")});
    lastfm.script[QStringLiteral("auth.getToken")] = {FakeLastFM::json(R"({"token":"T1"})")};
    lastfm.script[QStringLiteral("auth.getSession")] = {FakeLastFM::json(R"({"session":{"name":"ann","key":"SK1"}})")};
    service->beginAuthorisation();
    ASSERT_TRUE(settle([&] { return !opener.opened.isEmpty(); }));
    service->completeAuthorisation();
    // The injected error says "keychain", so finding "keyring refused" shows that the service uses
    // wording of its own.
    ASSERT_TRUE(settle([&] { return service->statusMessage().contains(QStringLiteral("keyring refused")); }));
    // Last.fm did grant the session, so the service stays connected in this run although the key
    // could not be stored.
    EXPECT_TRUE(service->isConnected());
}

} // namespace
} // namespace larkspin

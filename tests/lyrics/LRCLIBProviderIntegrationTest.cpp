/*
 * Runs the lyrics provider against an HTTP server on the loopback interface, covering the exact
 * lookup, the search fallback, throttling, the body size cap and the timeout, and then tests the
 * request gate by itself. A provider test registers replies by path, builds a provider from a
 * network manager, a gate and a clock, and waits for the fetch to end. Back-off and the refusal of
 * an app id are kept in the gate, so fetches that share a gate share that state. Jitter comes from
 * a function handed to the gate, which lets the tests predict exact waits.
 */
#include "lyrics/LRCLIBProvider.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "lyrics/LyricsProviderError.h"

#include "core/async/ManualClock.h"
#include "core/async/SystemClock.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace larkspin;
using Server = larkspin::test::LoopbackHttpServer;

namespace {

// The default duration equals the 200 s that song() asks for, so a record agrees with the
// requested track unless a test says otherwise.
QJsonObject recordJson(int id, const QString& synced, double duration = 200)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("trackName"), QStringLiteral("Song")},
            {QStringLiteral("artistName"), QStringLiteral("Artist")}, {QStringLiteral("duration"), duration},
            {QStringLiteral("instrumental"), false}, {QStringLiteral("syncedLyrics"), synced}};
}

// Builds 40 timed lines, 5 s apart. For i = 13 the 65 s become 01:05, and the last line (i = 39,
// 195 s) is stamped 03:15, which still fits a 200 s track.
QString lrc(const QString& word)
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        // An arg call fills the lowest-numbered marker left in the string, so the calls must stay
        // in field order. A word that itself held %1 would take the line number in place of %4.
        text += QStringLiteral("[%1:%2.00]%3 %4\n")
                    .arg(i * 5 / 60, 2, 10, QLatin1Char('0'))
                    .arg(i * 5 % 60, 2, 10, QLatin1Char('0'))
                    .arg(word)
                    .arg(i);
    }
    return text;
}

Server::Reply json(const QJsonDocument& doc, int status = 200)
{
    Server::Reply r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

Server::Reply statusOnly(int status, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    Server::Reply r;
    r.status = status;
    r.reason = "X";
    r.headers = std::move(headers);
    return r;
}

// Passing nullopt as the duration rules out the exact lookup, which needs one, so the fetch goes
// straight to /api/search.
LyricsTrackContext song(std::optional<double> duration = 200.0)
{
    LyricsTrackContext c;
    c.source = LyricsSource::appleMusic;
    c.title = QStringLiteral("Song");
    c.rawTitle = QStringLiteral("Song");
    c.artist = QStringLiteral("Artist");
    c.duration = duration;
    return c;
}

class LRCLIBProviderTest : public ::testing::Test {
protected:
    LRCLIBProvider make(std::optional<QString> appID = QString())
    {
        return LRCLIBProvider(network, gate, clock, {server.baseUrl(), std::move(appID), {}});
    }
    // Blocks until the lookup ends. The result has two levels: an outer error means the lookup
    // failed, while success around an empty optional means no lyrics were found.
    LyricsFetchResult fetch(LRCLIBProvider& provider, const LyricsTrackContext& ctx)
    {
        return QCoro::waitFor(provider.fetchLyrics(ctx, {}));
    }

    Server server;
    QNetworkAccessManager network;
    SystemClock clock;
    // The gate is built from the clock, so it has to be declared after it. Drawing 0.0 adds no
    // jitter, which keeps the back-off at its base length.
    LRCLIBRequestGate gate{clock, [] { return 0.0; }};
};

} // namespace

TEST_F(LRCLIBProviderTest, LatinExactMatchNeedsNoSearch)
{
    server.on(QStringLiteral("/api/get"), json(QJsonDocument(recordJson(1, lrc(QStringLiteral("hello"))))));
    auto provider = make();
    auto ctx = song();
    // A blank album must be left out of the query altogether, which the exact target below
    // confirms.
    ctx.album = QStringLiteral("  ");
    const auto result = fetch(provider, ctx);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->lines.size(), 40);
    EXPECT_TRUE((*result)->isSynced);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.target, QByteArray("/api/get?track_name=Song&artist_name=Artist&duration=200"));
    EXPECT_EQ(request.headers.value("accept"), QByteArray("application/json"));
    EXPECT_FALSE(request.headers.contains("lrclib-app-id"));
}

TEST_F(LRCLIBProviderTest, NonLatinExactMatchIsReplacedBySearchWithLatinPartner)
{
    server.on(QStringLiteral("/api/get"), json(QJsonDocument(recordJson(1, lrc(QStringLiteral("Привет мой друг"))))));
    // The exact hit is in Cyrillic, so the provider goes on to search for a version with Latin
    // text. Record 11 is that partner for record 10, and the entry without an id must not spoil
    // the rest of the array.
    server.on(QStringLiteral("/api/search"),
              json(QJsonDocument(QJsonArray{recordJson(10, lrc(QStringLiteral("Привет мой друг"))),
                                            recordJson(11, lrc(QStringLiteral("Privet moj drug"))),
                                            QJsonObject{{QStringLiteral("trackName"), QStringLiteral("no id")}}})));
    auto provider = make();
    const auto result = fetch(provider, song());
    ASSERT_TRUE(result && *result);
    ASSERT_TRUE((*result)->latinEntryLines);
    EXPECT_TRUE((*result)->latinEntryLines->front().id.endsWith(QStringLiteral("-en")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/search")).size(), 1);
}

TEST_F(LRCLIBProviderTest, NotFoundSearchesEachDistinctQueryOnce)
{
    server.on(QStringLiteral("/api/get"), statusOnly(404));
    server.on(QStringLiteral("/api/search"), json(QJsonDocument(QJsonArray{})));
    auto provider = make();
    auto ctx = song();
    // Because the raw title differs from the title, it adds a third query after title with artist
    // and title alone.
    ctx.rawTitle = QStringLiteral("Song (Official Video)");
    const auto result = fetch(provider, ctx);
    // Neither the 404 nor the empty search is an error: the fetch succeeds and holds no lyrics.
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    QList<QByteArray> targets;
    for (const auto& r : server.requestsTo(QStringLiteral("/api/search"))) {
        targets.append(r.target);
    }
    EXPECT_EQ(targets, (QList<QByteArray>{"/api/search?track_name=Song&artist_name=Artist",
                                          "/api/search?track_name=Song",
                                          "/api/search?track_name=Song%20%28Official%20Video%29"}));
}

TEST_F(LRCLIBProviderTest, RefusedAppIdIsDroppedForTheRestOfTheProcess)
{
    server.on(QStringLiteral("/api/get"), [](const Server::Request& r) {
        return r.headers.contains("lrclib-app-id") ? statusOnly(401)
                                                   : json(QJsonDocument(recordJson(1, lrc(QStringLiteral("la")))));
    });
    auto provider = make(QStringLiteral(" my-app "));
    ASSERT_TRUE(fetch(provider, song()).value());
    ASSERT_TRUE(fetch(provider, song()).value());
    const auto requests = server.requestsTo(QStringLiteral("/api/get"));
    // The first fetch makes two requests, one refused with 401 and a retry without the id. The
    // second fetch makes one, since the gate remembers the refusal. The id is also expected to
    // arrive trimmed.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].headers.value("lrclib-app-id"), QByteArray("my-app"));
    EXPECT_FALSE(requests[1].headers.contains("lrclib-app-id"));
    EXPECT_FALSE(requests[2].headers.contains("lrclib-app-id"));
    EXPECT_TRUE(gate.appIDRejected());
}

TEST_F(LRCLIBProviderTest, ThrottlingSetsTheBackOffAndFailsTheSearch)
{
    struct Case {
        QByteArray headerName;
        QByteArray value;
        int status;
        double minSeconds, maxSeconds;
    };
    // Header names match in any letter case and values may have spaces around them. The 7200 s are
    // cut to 3600, and a 429 without Retry-After falls back to 30 s.
    const Case cases[] = {
        {"Retry-After", "120", 429, 119, 121},
        {"RETRY-AFTER", " 7200 ", 503, 3599, 3601},
        {"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT", 429, 0, 0.01}, // a date in the past: no wait
        {"X-Other", "1", 429, 29.9, 30.1},
    };
    for (const Case& c : cases) {
        Server local;
        // Each case needs its own gate, because a deadline only moves later: the 3600 s of the
        // second case would otherwise hide the shorter waits after it.
        LRCLIBRequestGate freshGate(clock, [] { return 0.0; });
        local.on(QStringLiteral("/api/search"), statusOnly(c.status, {{c.headerName, c.value}}));
        LRCLIBProvider provider(network, freshGate, clock, {local.baseUrl(), QString(), {}});
        const auto before = clock.now();
        const auto result = QCoro::waitFor(provider.fetchLyrics(song(std::nullopt), {}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, QStringLiteral("network(lrclib-http-%1)").arg(c.status));
        ASSERT_TRUE(freshGate.backoffUntil());
        // The wait is measured from before the fetch, so it also includes the time the request
        // took. The extra 0.5 s on the upper bound allows for that.
        const double seconds = double((*freshGate.backoffUntil() - before).count()) / 1000.0;
        EXPECT_GE(seconds, c.minSeconds) << c.value.toStdString();
        EXPECT_LE(seconds, c.maxSeconds + 0.5) << c.value.toStdString();
    }
}

TEST_F(LRCLIBProviderTest, BodySizeCapAndDeclaredLength)
{
    struct Case {
        qint64 bytes;
        bool chunked;
        bool tooLarge;
    };
    // The cap is inclusive: 1,500,000 bytes pass it and then fail as invalid JSON, being all
    // spaces, while one byte more is too large. A chunked reply announces no total length, so the
    // cap cannot rest on a declared length alone.
    const Case cases[] = {{1'500'000, false, false}, {1'500'001, false, true}, {1'500'001, true, true}};
    for (const Case& c : cases) {
        Server local;
        Server::Reply reply;
        if (c.chunked) {
            reply.chunkedBytes = c.bytes;
        } else {
            reply.body = QByteArray(c.bytes, ' ');
        }
        local.on(QStringLiteral("/api/search"), reply);
        LRCLIBProvider provider(network, gate, clock, {local.baseUrl(), QString(), {}});
        const auto result = QCoro::waitFor(provider.fetchLyrics(song(std::nullopt), {}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, c.tooLarge ? QStringLiteral("response-too-large")
                                                  : QStringLiteral("invalid-response (decode or non-2xx)"));
    }
}

TEST(LRCLIBProviderTimeout, SlowReplyTimesOutOnTheInjectedClock)
{
    Server server;
    Server::Reply held;
    held.hold = true;
    server.on(QStringLiteral("/api/search"), held);
    ManualClock clock;
    QNetworkAccessManager network;
    LRCLIBRequestGate gate(clock, [] { return 0.0; });
    LRCLIBProvider provider(network, gate, clock, {server.baseUrl(), QString(), {}});
    auto task = provider.fetchLyrics(song(std::nullopt), {});
    // This loop polls in real time, since the server works on real sockets. The manual clock must
    // not move until the request has arrived, or the advance could come before the request is
    // under way.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        while (server.requests().isEmpty()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
    }());
    // No real time has to pass for the timeout: the server still holds the reply, and this step
    // alone must end the fetch.
    clock.advance(std::chrono::seconds(18));
    const auto result = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, QStringLiteral("network(timed-out)"));
    server.releaseHeld();
}

TEST(LRCLIBGate, RetryAfterForms)
{
    const auto now = Clock::TimePoint(std::chrono::milliseconds(1'445'412'480'000)); // 2015-10-21 07:28:00 GMT
    struct Case {
        std::optional<QString> value;
        std::optional<double> seconds;
    };
    // A plain number counts as seconds and a date as its distance from now, so 07:30:00 gives 120.
    // A past date means a wait of 0, but a negative number, like other unusable text, gives no
    // value at all.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral(" 5 "), 5},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("soon"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("Wed, 21 Oct 2015 07:30:00 GMT"), 120},
        {QStringLiteral("Wed, 21 Oct 2015 07:00:00 GMT"), 0},
        {QStringLiteral("Wed, 32 Oct 2015 07:00:00 GMT"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LRCLIBRequestGate::retryAfterSeconds(c.value, now), c.seconds) << c.value.value_or("-").toStdString();
    }
}

TEST(LRCLIBGate, JitterCapAndDeadlineOnlyMovesLater)
{
    ManualClock clock;
    double draw = 0.5;
    LRCLIBRequestGate gate(clock, [&] { return draw; });
    // Jitter adds up to 30 % of the wait in proportion to the draw: 120 * (1 + 0.3 * 0.5) = 138.
    EXPECT_DOUBLE_EQ(gate.noteThrottled(429, QStringLiteral("120")), 138);
    draw = 1.7;
    // The wait is capped at 3600 s before jitter is added, so the result may exceed the cap. The
    // draw of 1.7 counts as 1, giving 4680 s.
    EXPECT_DOUBLE_EQ(gate.noteThrottled(429, QStringLiteral("7200")), 3600 * 1.3);
    const auto deadline = gate.backoffUntil();
    draw = -1;
    // A 503 without a header waits 1 s here, and the negative draw does not shorten it. That ends
    // long before the 4680 s deadline, which therefore stays put.
    EXPECT_DOUBLE_EQ(gate.noteThrottled(503, std::nullopt), 1);
    EXPECT_EQ(gate.backoffUntil(), deadline);
}

TEST(LRCLIBGate, BackOffFailsFarAheadAndSleepsWhenNear)
{
    ManualClock clock;
    LRCLIBRequestGate gate(clock, [] { return 0.0; });
    gate.noteThrottled(429, std::nullopt); // 30 s
    // With the full 30 s left the gate must fail at once. If it slept instead, this call would
    // never return, as nothing advances the manual clock.
    auto far = QCoro::waitFor(gate.waitOutBackoff({}));
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error().code, QStringLiteral("network(lrclib-backing-off)"));
    // This leaves 2 s of back-off, near enough for the gate to sleep through it instead of
    // failing.
    clock.advance(std::chrono::seconds(28));
    auto task = gate.waitOutBackoff({});
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        const auto r = co_await std::move(task);
        EXPECT_TRUE(r);
        done = true;
    }();
    EXPECT_FALSE(done);
    clock.advance(std::chrono::seconds(2));
    QCoro::waitFor(std::move(waiter));
    EXPECT_TRUE(done);
}
